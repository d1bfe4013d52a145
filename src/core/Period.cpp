#include "core/Period.h"

#include "core/Formats.h"

namespace core {

namespace {

// A whole number written with digits only (no sign, no blanks inside); nullopt otherwise.
std::optional<int> digitsValue(const QString& text, int minDigits, int maxDigits)
{
    const QString t = text.trimmed();
    if (t.size() < minDigits || t.size() > maxDigits)
        return std::nullopt;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toInt();
}

} // namespace

std::optional<Period> Period::fromSelection(const QString& fromMonth, const QString& fromYear, const QString& toMonth,
                                            const QString& toYear)
{
    const auto fm = digitsValue(fromMonth, 1, 2);
    const auto fy = digitsValue(fromYear, 4, 4);
    const auto tm = digitsValue(toMonth, 1, 2);
    const auto ty = digitsValue(toYear, 4, 4);
    if (!fm || !fy || !tm || !ty)
        return std::nullopt;
    return fromMonths(*fm, *fy, *tm, *ty);
}

std::optional<Period> Period::fromMonths(int fromMonth, int fromYear, int toMonth, int toYear)
{
    const int lastYear = QDate::currentDate().year() + 1;
    auto month = [](int m) { return m >= 1 && m <= 12; };
    auto year = [&](int y) { return y >= kFirstYear && y <= lastYear; };
    if (!month(fromMonth) || !month(toMonth) || !year(fromYear) || !year(toYear))
        return std::nullopt;
    if (fromYear > toYear || (fromYear == toYear && fromMonth > toMonth))
        return std::nullopt;
    const QDate toFirst(toYear, toMonth, 1);
    return Period(QDate(fromYear, fromMonth, 1), QDate(toYear, toMonth, toFirst.daysInMonth()));
}

Period Period::ofDays(const QDate& first, const QDate& last)
{
    return Period(first, last);
}

QString Period::firstText() const
{
    return periodText(first_);
}

QString Period::lastText() const
{
    return periodText(last_);
}

} // namespace core
