#include "core/Money.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace core {

namespace {

constexpr qint64 pow10(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// q = n / d rounded half-even; d > 0.
qint64 divideHalfEven(qint64 n, qint64 d)
{
    qint64 q = n / d;
    qint64 r = n % d; // same sign as n
    const qint64 twice = 2 * (r < 0 ? -r : r);
    if (twice > d || (twice == d && (q % 2 != 0)))
        q += (n < 0) ? -1 : 1;
    return q;
}

// Half-even rounding of a double to a whole number without relying on the FPU rounding mode.
double roundHalfEvenWhole(double x)
{
    const double f = std::floor(x);
    const double diff = x - f;
    if (diff > 0.5)
        return f + 1.0;
    if (diff < 0.5)
        return f;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

bool isGroupingBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009);
}

} // namespace

Money Money::fromScaled(qint64 value, int scale)
{
    if (scale > 0)
        throw std::invalid_argument("Money::fromScaled: positive scale");
    const int fraction = -scale;
    if (fraction <= 4) {
        const qint64 factor = pow10(4 - fraction);
        if (value > std::numeric_limits<qint64>::max() / factor || value < std::numeric_limits<qint64>::min() / factor)
            throw std::overflow_error("Money::fromScaled: value out of range");
        return fromRaw(value * factor);
    }
    if (fraction > 18)
        return Money();
    return fromRaw(divideHalfEven(value, pow10(fraction - 4)));
}

Money Money::fromDouble(double v)
{
    if (!std::isfinite(v))
        throw std::invalid_argument("Money::fromDouble: not a finite number");
    const double scaled = roundHalfEvenWhole(v * double(Scale));
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        throw std::overflow_error("Money::fromDouble: value out of range");
    return fromRaw(qint64(scaled));
}

std::optional<Money> Money::parse(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    // Whole part and fraction digits, kept as digit strings first so no precision is lost.
    QString whole, fraction;
    bool seenSeparator = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (seenSeparator ? fraction : whole).append(c);
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (seenSeparator)
                return std::nullopt;
            seenSeparator = true;
        } else if (isGroupingBlank(c) && !seenSeparator) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;

    // Whole part: at most 14 digits fit 4 decimals in 63 bits with room for the rounding carry.
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.size() > 14)
        return std::nullopt;
    qint64 raw = whole.isEmpty() ? 0 : whole.toLongLong() * Scale;

    const QString first4 = fraction.left(4).leftJustified(4, QLatin1Char('0'));
    raw += first4.toLongLong();
    if (fraction.size() > 4) {
        // Half-even on the dropped digits: above half rounds up, exactly half goes to even.
        const QString rest = fraction.mid(4);
        const QChar lead = rest[0];
        bool restAfterLead = false;
        for (int k = 1; k < rest.size(); ++k)
            restAfterLead = restAfterLead || rest[k] != QLatin1Char('0');
        if (lead > QLatin1Char('5') || (lead == QLatin1Char('5') && (restAfterLead || raw % 2 != 0)))
            raw += 1;
    }
    return fromRaw(negative ? -raw : raw);
}

Money Money::roundedTo(int decimals) const
{
    if (decimals < 0 || decimals > 4)
        throw std::invalid_argument("Money::roundedTo: decimals must be 0..4");
    const qint64 step = pow10(4 - decimals);
    return fromRaw(divideHalfEven(raw_, step) * step);
}

QString Money::toPlainString() const
{
    // Magnitude in unsigned arithmetic so the most negative value does not overflow.
    const bool negative = raw_ < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(raw_) : quint64(raw_);
    const quint64 whole = magnitude / quint64(Scale);
    quint64 frac = magnitude % quint64(Scale);
    QString s = negative ? QStringLiteral("-") : QString();
    s += QString::number(whole);
    if (frac != 0) {
        QString digits = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        s += QLatin1Char('.') + digits;
    }
    return s;
}

} // namespace core
