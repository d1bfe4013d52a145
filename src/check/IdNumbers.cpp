#include "check/IdNumbers.h"

#include <array>

namespace check {

namespace {

template <size_t N>
int weightedSum(const QString& digits, const std::array<int, N>& weights)
{
    int sum = 0;
    for (size_t i = 0; i < N; ++i)
        sum += (digits[qsizetype(i)].unicode() - '0') * weights[i];
    return sum;
}

bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

int digitAt(const QString& s, qsizetype i)
{
    return s[i].unicode() - '0';
}

} // namespace

QString digitsOf(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QChar(0x00A0))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
        out += c;
    }
    return out;
}

bool nipValid(const QString& digits)
{
    if (digits.size() != 10 || !allDigits(digits))
        return false;
    const int rest = weightedSum(digits, std::array{6, 5, 7, 2, 3, 4, 5, 6, 7}) % 11;
    return rest != 10 && rest == digitAt(digits, 9);
}

bool regonValid(const QString& digits)
{
    if (!allDigits(digits))
        return false;
    auto checkDigit = [](int sum) { return sum % 11 == 10 ? 0 : sum % 11; };
    if (digits.size() == 9)
        return checkDigit(weightedSum(digits, std::array{8, 9, 2, 3, 4, 5, 6, 7})) == digitAt(digits, 8);
    if (digits.size() == 14)
        return regonValid(digits.left(9))
               && checkDigit(weightedSum(digits, std::array{2, 4, 8, 5, 0, 9, 7, 3, 6, 1, 2, 4, 8}))
                      == digitAt(digits, 13);
    return false;
}

bool krsForm(const QString& digits)
{
    return digits.size() == 10 && allDigits(digits);
}

} // namespace check
