#include "core/Formats.h"

#include "core/TypedNumber.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace core {

namespace {

// Shortest text of v with at most 15 significant digits, '.' as separator. Fixed notation while
// the value has at most 15 whole digits and is not below 0.00001 in magnitude; scientific
// ("1.5E-7", "1E20") beyond that, the way the general format of the original platform writes it.
QString general15(double v)
{
    if (!std::isfinite(v))
        return QString::number(v);
    if (v == 0.0)
        return QStringLiteral("0");
    // d.dddddddddddddde±XX, correctly rounded; Qt's form, not the C library's, which takes the
    // decimal comma of a Polish locale.
    QString s = QString::number(v, 'e', 14);
    const int ePos = s.indexOf(QLatin1Char('e'));
    const int exponent = s.mid(ePos + 1).toInt();
    QString mantissa = s.left(ePos);
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    if (negative)
        mantissa.remove(0, 1);
    QString digits = mantissa;
    digits.remove(QLatin1Char('.')); // 15 digits, first one non-zero
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString out;
    if (exponent >= 15 || std::fabs(v) < 0.00001) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        const int wholeDigits = exponent + 1;
        if (digits.size() <= wholeDigits) {
            out = digits + QString(wholeDigits - digits.size(), QLatin1Char('0'));
        } else {
            out = digits.left(wholeDigits) + QLatin1Char('.') + digits.mid(wholeDigits);
        }
    }
    return negative ? QLatin1Char('-') + out : out;
}

QString withSeparator(QString s, QChar separator)
{
    if (separator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), separator);
    return s;
}

// The long time format of the locale without its time-zone part: the documents show the
// wall-clock time only.
QString longTimeFormatWithoutZone(const QLocale& locale)
{
    QString fmt = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    fmt.replace(zone, QStringLiteral(" "));
    return fmt.trimmed();
}

} // namespace

QChar localeDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

QString moneyText(Money m, const QLocale& locale)
{
    const qint64 cents = m.roundedTo(2).raw() / 100;
    const bool negative = cents < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    QString whole = QString::number(magnitude / 100);
    if (!(locale.numberOptions() & QLocale::OmitGroupSeparator)) {
        const QString group = locale.groupSeparator();
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, group);
    }
    const QString point = locale.decimalPoint().isEmpty() ? QStringLiteral(".") : locale.decimalPoint();
    return (negative ? locale.negativeSign() : QString()) + whole + point
           + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

std::optional<Money> readAmount(const QString& text, const QLocale& locale)
{
    const TypedNumber typed = readTypedNumber(text, NumberKind::Amount, locale);
    return typed.reading == NumberReading::Number ? typed.value : std::nullopt;
}

QString jsonString(const QString& text)
{
    // Every control character (C0, DEL, C1), the line and paragraph separators, the two
    // non-characters and a surrogate without its pair are written as \u escapes: the text
    // survives any reader whole, and a reader never meets a raw control character.
    QString out = QStringLiteral("\"");
    out.reserve(text.size() + 2);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        switch (u) {
        case u'"': out += QStringLiteral("\\\""); continue;
        case u'\\': out += QStringLiteral("\\\\"); continue;
        case u'\n': out += QStringLiteral("\\n"); continue;
        case u'\r': out += QStringLiteral("\\r"); continue;
        case u'\t': out += QStringLiteral("\\t"); continue;
        default: break;
        }
        const bool escaped = u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0xFFFE
                             || u == 0xFFFF || c.isSurrogate();
        if (escaped)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

bool startsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    switch (text.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r': return true;
    default: return false;
    }
}

QString csvCell(const QString& text)
{
    QString t = startsLikeFormula(text) ? QLatin1Char('\'') + text : text;
    if (!t.contains(QLatin1Char(',')) && !t.contains(QLatin1Char(';')) && !t.contains(QLatin1Char('"'))
        && !t.contains(QLatin1Char('\n')) && !t.contains(QLatin1Char('\r')))
        return t;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString exactNumber(Money m)
{
    QString s = m.toPlainString();
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    if (point < 0)
        return s + QStringLiteral(".00");
    if (s.size() - point - 1 < 2)
        s += QLatin1Char('0');
    return s;
}

QString amountForm(Money m)
{
    QString s = m.toPlainString();
    if (!s.contains(QLatin1Char('.')))
        s += QStringLiteral(".00");
    return s;
}

QString percentForm(double v)
{
    QString s = general15(v);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('E')))
        s += QStringLiteral(".00");
    return s;
}

QString generalNumber(double v, QChar decimalSeparator)
{
    return withSeparator(general15(v), decimalSeparator);
}

QString generalNumber(Money m, QChar decimalSeparator)
{
    // Exact while the amount has at most 15 significant digits, which covers every real amount.
    const QString plain = m.toPlainString();
    int significant = 0;
    bool leading = true;
    for (QChar c : plain) {
        if (!c.isDigit())
            continue;
        if (leading && c == QLatin1Char('0'))
            continue;
        leading = false;
        ++significant;
    }
    if (significant <= 15)
        return withSeparator(plain, decimalSeparator);
    return generalNumber(m.toDouble(), decimalSeparator);
}

QString amountText11(double v, QChar decimalSeparator)
{
    if (v == 0.0)
        v = 0.0; // no "-0.00"
    return withSeparator(QString::number(v, 'f', 2), decimalSeparator).rightJustified(11, QLatin1Char(' '));
}

double roundHalfEven(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    const double factor = std::pow(10.0, decimals);
    const double x = v * factor;
    const double f = std::floor(x);
    const double diff = x - f;
    double r;
    if (diff > 0.5)
        r = f + 1.0;
    else if (diff < 0.5)
        r = f;
    else
        r = (std::fmod(f, 2.0) == 0.0) ? f : f + 1.0;
    return r / factor;
}

QString periodText(const QDate& d)
{
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString shortDateLongTime(const QDateTime& dt)
{
    const QLocale locale;
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(dt.time(), longTimeFormatWithoutZone(locale));
}

QString shortDate(const QDate& d)
{
    return QLocale().toString(d, QLocale::ShortFormat);
}

} // namespace core
