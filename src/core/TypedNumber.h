// What a number typed by the user amounts to: one reading for every amount, ratio and count that
// can be typed (the window's fields, the capital grid, the dialogs), so the same text means the
// same figure everywhere.
//
// The locale's decimal separator (',' in Polish) may appear once and is followed by digits only.
// Blanks (space, no-break space), the locale's own grouping character and, in amounts and counts,
// the other separator ('.' in Polish) group the digits before it; every group after the first has
// exactly three digits. So "1.500,50", "1 500,50" and "1500,50" are 1500.50, and a digit typed
// in front of a shown "221 000,00" still reads as 2 221 000.
// Without the decimal separator, the other one followed by exactly three digits groups them
// ("1.500" is 1500), unless what stands before it cannot be a first group (more than three digits,
// or a leading zero: "0.500"); a single one otherwise is taken as the decimal separator ("12.5"),
// as ratios always take it (a rate of "3.125" is not 3125 %).
// Anything else is not one number and is refused: "12a", "1,234.56" (a point after the decimal
// comma), "1.2.3,4", "12 34"; a count has no decimals at all.
#pragma once

#include <QLocale>
#include <QString>
#include <optional>

#include "core/Money.h"

namespace core {

enum class NumberKind {
    Count, // a whole number in an INTEGER column
    Amount, // money in a DECIMAL(15,2) column
    Ratio, // a percentage or ratio in a DECIMAL(15,2) column; never grouped by the other separator
};

enum class NumberReading {
    Empty, // nothing but blanks: an empty field
    Number,
    NotNumber, // not one number (a count: not one whole number)
    TooBig, // a number its column cannot hold
    TooSmall,
};

struct TypedNumber {
    NumberReading reading = NumberReading::Empty;
    std::optional<Money> value; // Number only: as typed (four decimals at most), not rounded to the column
};

TypedNumber readTypedNumber(const QString& text, NumberKind kind, const QLocale& locale = QLocale());

// The largest and smallest values of the columns (a DECIMAL(15,2) after rounding to two decimals).
inline constexpr qint64 kCountMax = 2147483647;
inline constexpr qint64 kCountMin = -2147483648LL;
inline constexpr Money kAmountMax = Money::fromRaw(99999999999999900LL); // 9 999 999 999 999.99
inline constexpr Money kAmountMin = -kAmountMax;

} // namespace core
