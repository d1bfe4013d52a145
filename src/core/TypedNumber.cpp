#include "core/TypedNumber.h"

#include <QStringList>

namespace core {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

// What separates groups of digits: blanks, a grouping character of the locale that is neither
// '.' nor ',' (as the apostrophe of de_CH), and `other` when it may group.
struct Marks {
    QChar localeGroup;
    QChar other; // null when it does not group
    bool operator()(QChar c) const { return isBlank(c) || (!c.isNull() && (c == localeGroup || c == other)); }
};

// The digits of a whole part whose groups are separated by marks; nullopt when the groups are
// not those of one number. A first group of any length is taken only when asked (a decimal
// separator follows, so the marks cannot be one).
std::optional<QString> groupedDigits(QStringView whole, const Marks& isMark, bool anyFirstGroup)
{
    QStringList groups{QString()};
    for (QChar c : whole) {
        if (isAsciiDigit(c))
            groups.back() += c;
        else if (isMark(c))
            groups.append(QString());
        else
            return std::nullopt;
    }
    for (const QString& g : groups)
        if (g.isEmpty())
            return std::nullopt;
    if (groups.size() > 1) {
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return std::nullopt;
        const QString& first = groups.front();
        if (!anyFirstGroup && (first.size() > 3 || first.startsWith(QLatin1Char('0'))))
            return std::nullopt;
    }
    return groups.join(QString());
}

TypedNumber notNumber()
{
    return {NumberReading::NotNumber, std::nullopt};
}

} // namespace

TypedNumber readTypedNumber(const QString& text, NumberKind kind, const QLocale& locale)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool negative = false;
    const QString minus = locale.negativeSign();
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QChar(0x2212))) {
        negative = true;
        t.remove(0, 1);
    } else if (!minus.isEmpty() && t.startsWith(minus)) {
        negative = true;
        t.remove(0, minus.size());
    } else if (t.startsWith(QLatin1Char('+'))) {
        t.remove(0, 1);
    }
    t = t.trimmed();
    if (t.isEmpty())
        return notNumber();

    const QString localePoint = locale.decimalPoint();
    const QChar point = localePoint == QLatin1String(",") ? QLatin1Char(',') : QLatin1Char('.');
    const QChar other = point == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QString group = locale.groupSeparator();
    const QChar localeGroup =
        group.size() == 1 && group != QLatin1String(".") && group != QLatin1String(",") ? group.at(0) : QChar();
    const Marks marks{localeGroup, kind == NumberKind::Ratio ? QChar() : other};

    QString whole;
    QString fraction;
    // The whole part before the separator at `at` (grouped by `wholeMarks`) and the digits after it.
    const auto splitAt = [&](qsizetype at, const Marks& wholeMarks) {
        fraction = t.mid(at + 1);
        if (!allDigits(fraction) || (at == 0 && fraction.isEmpty()))
            return false;
        if (at == 0)
            return true;
        const std::optional<QString> digits = groupedDigits(QStringView(t).left(at), wholeMarks, true);
        whole = digits.value_or(QString());
        return digits.has_value();
    };
    const qsizetype pointCount = t.count(point);
    if (pointCount > 1 || (pointCount == 1 && kind == NumberKind::Count))
        return notNumber();
    if (pointCount == 1) {
        if (!splitAt(t.indexOf(point), marks))
            return notNumber();
    } else if (const std::optional<QString> digits = groupedDigits(t, marks, false)) {
        whole = *digits;
    } else if (kind == NumberKind::Count || t.count(other) != 1 || !splitAt(t.indexOf(other), {localeGroup, QChar()})) {
        // Not even the other separator standing for the decimal one, as "12.5" typed in a Polish locale.
        return notNumber();
    }

    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    const NumberReading outside = negative ? NumberReading::TooSmall : NumberReading::TooBig;
    if (kind == NumberKind::Count) {
        if (whole.size() > 10)
            return {outside, std::nullopt};
        const qint64 n = (negative ? -1 : 1) * whole.toLongLong();
        if (n > kCountMax || n < kCountMin)
            return {outside, std::nullopt};
        return {NumberReading::Number, Money::fromInt(n)};
    }
    // Thirteen digits before the point at most; the column keeps two decimals, and
    // 9999999999999.995 rounds past its largest value.
    if (whole.size() > 13)
        return {outside, std::nullopt};
    const std::optional<Money> value =
        Money::parse((negative ? QStringLiteral("-") : QString()) + (whole.isEmpty() ? QStringLiteral("0") : whole)
                     + QLatin1Char('.') + fraction);
    if (!value)
        return notNumber();
    const Money rounded = value->roundedTo(2);
    if (rounded > kAmountMax || rounded < kAmountMin)
        return {outside, std::nullopt};
    return {NumberReading::Number, value};
}

} // namespace core
