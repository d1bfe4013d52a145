// What a typed number amounts to: the grouping a Polish bookkeeper writes ("1.500,50",
// "1 500,50"), the forms other locales show, and every text that is not one number refused
// rather than read as something else.
#include <gtest/gtest.h>

#include <ostream>

#include "core/TypedNumber.h"

using namespace core;

namespace {

struct Case {
    const char* locale;
    NumberKind kind;
    const char* text;
    NumberReading reading;
    const char* value; // Number only
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.locale << " \"" << c.text << '"';
}

class ReadTypedNumber : public ::testing::TestWithParam<Case> {};

TEST_P(ReadTypedNumber, ReadsOneNumberOrRefusesTheText)
{
    const Case& c = GetParam();
    const TypedNumber t = readTypedNumber(QString::fromUtf8(c.text), c.kind, QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(t.reading, c.reading);
    EXPECT_EQ(t.value, c.value ? Money::parse(QString::fromLatin1(c.value)) : std::nullopt);
}

constexpr auto kAmount = NumberKind::Amount;
constexpr auto kCount = NumberKind::Count;
constexpr auto kRatio = NumberKind::Ratio;
using R = NumberReading;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Polish, ReadTypedNumber, ::testing::Values(
    // Thousands grouped by a dot or a blank, the decimal comma.
    Case{"pl_PL", kAmount, "1.500,50", R::Number, "1500.5"},
    Case{"pl_PL", kAmount, "1 500,50", R::Number, "1500.5"},
    Case{"pl_PL", kAmount, "1\u00a0500,50", R::Number, "1500.5"},
    Case{"pl_PL", kAmount, "1.234.567,89", R::Number, "1234567.89"},
    Case{"pl_PL", kAmount, "-2.000,00", R::Number, "-2000"},
    Case{"pl_PL", kAmount, "1500,50", R::Number, "1500.5"},
    Case{"pl_PL", kAmount, "2221\u00a0000,00", R::Number, "2221000"}, // a digit typed in front of a shown amount
    // A dot before exactly three digits groups them; otherwise a single dot is the decimal point.
    Case{"pl_PL", kAmount, "1.500", R::Number, "1500"},
    Case{"pl_PL", kAmount, "12.5", R::Number, "12.5"},
    Case{"pl_PL", kAmount, "1234.56", R::Number, "1234.56"},
    Case{"pl_PL", kAmount, "1 500.50", R::Number, "1500.5"},
    Case{"pl_PL", kAmount, "0.500", R::Number, "0.5"},
    Case{"pl_PL", kAmount, "1234.567", R::Number, "1234.567"},
    Case{"pl_PL", kAmount, "1,500", R::Number, "1.5"},
    Case{"pl_PL", kAmount, "0,", R::Number, "0"},
    Case{"pl_PL", kAmount, ",5", R::Number, "0.5"},
    // Not one number.
    Case{"pl_PL", kAmount, "1,234.56", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "12a", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "1.2.3,4", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "1,500,50", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "1.50,00", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "12 34", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "1 500, 50", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "1..500", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "1.500.5", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, ",", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "-", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "1500 zł", R::NotNumber, nullptr},
    Case{"pl_PL", kAmount, "\u0661\u0662", R::NotNumber, nullptr}, // digits of another script
    Case{"pl_PL", kAmount, "  ", R::Empty, nullptr},
    // The DECIMAL(15,2) column.
    Case{"pl_PL", kAmount, "9.999.999.999.999,99", R::Number, "9999999999999.99"},
    Case{"pl_PL", kAmount, "9999999999999,995", R::TooBig, nullptr},
    Case{"pl_PL", kAmount, "-10 000 000 000 000", R::TooSmall, nullptr},
    Case{"pl_PL", kAmount, "123456789012345678901234567890", R::TooBig, nullptr},
    // Counts: grouped digits only.
    Case{"pl_PL", kCount, "1.500", R::Number, "1500"},
    Case{"pl_PL", kCount, "1 500", R::Number, "1500"},
    Case{"pl_PL", kCount, "-7", R::Number, "-7"},
    Case{"pl_PL", kCount, "12,5", R::NotNumber, nullptr},
    Case{"pl_PL", kCount, "12.5", R::NotNumber, nullptr},
    Case{"pl_PL", kCount, "12a", R::NotNumber, nullptr},
    Case{"pl_PL", kCount, "2.147.483.648", R::TooBig, nullptr},
    Case{"pl_PL", kCount, "-2147483648", R::Number, "-2147483648"},
    // Ratios: a dot is never grouping.
    Case{"pl_PL", kRatio, "3.125", R::Number, "3.125"},
    Case{"pl_PL", kRatio, "12,5", R::Number, "12.5"},
    Case{"pl_PL", kRatio, "1.500,5", R::NotNumber, nullptr}));

INSTANTIATE_TEST_SUITE_P(OtherLocales, ReadTypedNumber, ::testing::Values(
    Case{"en_US", kAmount, "1,234.56", R::Number, "1234.56"},
    Case{"en_US", kAmount, "1,500", R::Number, "1500"},
    Case{"en_US", kAmount, "12,5", R::Number, "12.5"},
    Case{"en_US", kAmount, "1.500,50", R::NotNumber, nullptr},
    Case{"en_US", kAmount, "2221,000.00", R::Number, "2221000"},
    Case{"de_DE", kAmount, "1.234.567,50", R::Number, "1234567.5"},
    Case{"de_CH", kAmount, "1\u2019500.25", R::Number, "1500.25"},
    Case{"fr_FR", kAmount, "1\u202f500,25", R::Number, "1500.25"},
    Case{"C", kAmount, "1500.25", R::Number, "1500.25"}));
// clang-format on

} // namespace
