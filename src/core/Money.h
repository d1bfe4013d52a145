// Exact amounts: fixed point with 4 decimal places held in a 64-bit integer (like a currency type).
#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace core {

class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 units)
    {
        Money m;
        m.raw_ = units;
        return m;
    } // units of 0.0001
    static constexpr Money fromInt(qint64 whole) { return fromRaw(whole * Scale); }
    static Money
    fromScaled(qint64 value,
               int scale); // value * 10^scale (scale <= 0, as Firebird NUMERIC); half-even when finer than 4 places
    static Money fromDouble(double v); // nearest 0.0001, ties to even
    // Parses "1234.56", "-300", "1 234,56", "1234,5" ('.' or ',' separator, blanks/NBSP grouping ignored);
    // nullopt when the text is not a number. Rounds half-even beyond 4 decimals.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 raw() const { return raw_; }
    double toDouble() const { return double(raw_) / Scale; }
    Money roundedTo(int decimals) const; // half-even, decimals 0..4

    constexpr Money operator+(Money o) const { return fromRaw(raw_ + o.raw_); }
    constexpr Money operator-(Money o) const { return fromRaw(raw_ - o.raw_); }
    constexpr Money operator-() const { return fromRaw(-raw_); }
    Money& operator+=(Money o)
    {
        raw_ += o.raw_;
        return *this;
    }
    Money& operator-=(Money o)
    {
        raw_ -= o.raw_;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool isZero() const { return raw_ == 0; }

    // Shortest decimal form with '.', no grouping, no trailing zeros: "1234.5", "-300", "0".
    QString toPlainString() const;

private:
    qint64 raw_ = 0;
};

} // namespace core
