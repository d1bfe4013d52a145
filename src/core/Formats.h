// The number, date and period texts that the program writes.
#pragma once

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

#include "core/Money.h"

namespace core {

inline constexpr const char* kAppTitle = "Prog 1.16.5";

// Everything "in the user's format" follows QLocale(): the system's locale unless the program or a
// test set another default.

// Decimal separator of the user's locale.
QChar localeDecimalSeparator();

// Money format of the currency fields and the capital grids: the locale's digit grouping and
// decimal point, two decimals, computed exactly: 1500 -> "1 500,00" (pl_PL, no-break space),
// "1,500.00" (en_US).
QString moneyText(Money m, const QLocale& locale = QLocale());

// An amount as the user types it or sees it in a field of `locale` (core::readTypedNumber: the
// locale's grouping or blanks in groups of three, "1.500,50" in Polish too); nullopt when the text
// is not one amount its column can hold.
std::optional<Money> readAmount(const QString& text, const QLocale& locale = QLocale());

// XML/print amount form: shortest decimal with '.', no grouping, ".00" appended when whole:
// 1500 -> "1500.00", 1234.5 -> "1234.5", 0.25 -> "0.25", -300 -> "-300.00".
QString amountForm(Money m);
// An amount for other programs (JSON, CSV): exact, '.' whatever the locale, at least two
// decimals (47000 -> 47000.00, 1000.5 -> 1000.50, 0.1234 -> 0.1234).
QString exactNumber(Money m);
// A text as a JSON string, quotes included; every control character (C0, DEL, C1), U+2028,
// U+2029, U+FFFE, U+FFFF and a lone surrogate as a \u escape. The one JSON string writer.
QString jsonString(const QString& text);
// Whether a spreadsheet would take the text for a formula: its first character is '=', '+',
// '-', '@', TAB or CR.
bool startsLikeFormula(const QString& text);
// A CSV cell of text (numbers are written as they are, never through here): one that starts like
// a formula gets a leading apostrophe, so that a spreadsheet shows it instead of running it;
// quoted (quotes doubled) when it holds a comma, a semicolon, a quote or a line break.
QString csvCell(const QString& text);
// The same form for a floating-point value taken with at most 15 significant digits: 12.35 -> "12.35", 0 -> "0.00".
QString percentForm(double v);

// General decimal form: at most 15 significant digits, no grouping, no trailing zeros, the given
// separator (default: the locale's): 1234.5 -> "1234,5" in a comma locale; 0 -> "0".
QString generalNumber(double v, QChar decimalSeparator = localeDecimalSeparator());
QString generalNumber(Money m, QChar decimalSeparator = localeDecimalSeparator());

// Amount text of the import documents: exactly two decimals, locale separator, no grouping,
// right-aligned in 11 characters (longer texts are not cut): 1234.5 -> "    1234,50".
QString amountText11(double v, QChar decimalSeparator = localeDecimalSeparator());

// Rounding of a double to n decimals with ties to even (multiply, round half-even, divide).
double roundHalfEven(double v, int decimals);

// Period texts: year as a plain number, "-", month and day zero-padded: 2013-01-01.
QString periodText(const QDate& d);

// Short date and long time of the user's locale, as the documents' headers show them.
QString shortDateLongTime(const QDateTime& dt);
QString shortDate(const QDate& d);

} // namespace core
