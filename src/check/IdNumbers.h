// Forms of the numbers that identify the fund's operator: the tax number (NIP), the statistical
// number (REGON, 9 or 14 digits) and the court register number (KRS, 10 digits).
#pragma once

#include <QString>

namespace check {

// The digits of a number as people write it: blanks and hyphens dropped ("123-456-32-18").
// Empty when anything else is in it.
QString digitsOf(const QString& text);

// Ten digits whose last is the check digit of the first nine (weights 6 5 7 2 3 4 5 6 7,
// modulo 11; a remainder of 10 makes no valid number).
bool nipValid(const QString& digits);
// Nine digits (weights 8 9 2 3 4 5 6 7) or fourteen (weights 2 4 8 5 0 9 7 3 6 1 2 4 8), the
// last the check digit modulo 11 (a remainder of 10 gives 0); the first nine of a
// fourteen-digit number are a valid nine-digit REGON themselves.
bool regonValid(const QString& digits);
// Ten digits: the register number has no check digit.
bool krsForm(const QString& digits);

} // namespace check
