#include <gtest/gtest.h>

#include "core/Money.h"

using core::Money;

namespace {

struct ParseCase {
    const char* text;
    std::optional<qint64> raw; // expected units of 0.0001; nullopt = rejected
};

class MoneyParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MoneyParse, ReadsAmountOrRejects)
{
    const ParseCase& c = GetParam();
    const auto m = Money::parse(QString::fromUtf8(c.text));
    if (!c.raw) {
        EXPECT_FALSE(m.has_value()) << c.text;
    } else {
        ASSERT_TRUE(m.has_value()) << c.text;
        EXPECT_EQ(m->raw(), *c.raw) << c.text;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, MoneyParse, ::testing::Values(
    ParseCase{"1234.56", 12345600},
    ParseCase{"1234,56", 12345600},
    ParseCase{"-300", -3000000},
    ParseCase{"+7", 70000},
    ParseCase{"1 234,56", 12345600},
    ParseCase{"1\u00a0234,5", 12345000},        // no-break space as grouping
    ParseCase{"  0,25  ", 2500},
    ParseCase{",5", 5000},
    ParseCase{"12.", 120000},
    ParseCase{"0.00005", 0},                     // exactly half: to even (0)
    ParseCase{"0.00015", 2},                     // exactly half: to even (2)
    ParseCase{"0.000051", 1},                    // above half
    ParseCase{"-0.00015", -2},
    ParseCase{"99999999999999.9999", 999999999999999999LL},
    ParseCase{"", std::nullopt},
    ParseCase{"-", std::nullopt},
    ParseCase{".", std::nullopt},
    ParseCase{"1.234,56", std::nullopt},         // two separators
    ParseCase{"12a", std::nullopt},
    ParseCase{"1e3", std::nullopt},
    ParseCase{"1,5 0", std::nullopt},            // blanks only group the whole part
    ParseCase{"123456789012345", std::nullopt}   // does not fit
));
// clang-format on

TEST(Money, FromDoubleRoundsToNearestTenThousandthTiesToEven)
{
    // Binary-exact ties so the test is about the rule, not about representation error.
    EXPECT_EQ(Money::fromDouble(1.03125).raw(), 10312);
    EXPECT_EQ(Money::fromDouble(1.09375).raw(), 10938);
    EXPECT_EQ(Money::fromDouble(-1.03125).raw(), -10312);
    EXPECT_EQ(Money::fromDouble(1234.56).raw(), 12345600); // 1234.56 is not exact in binary
    EXPECT_EQ(Money::fromDouble(0.1 + 0.2).raw(), 3000);
    EXPECT_EQ(Money::fromDouble(-0.00004).raw(), 0);
    EXPECT_THROW(Money::fromDouble(1e300), std::overflow_error);
}

TEST(Money, FromScaledKeepsNumericValuesExact)
{
    EXPECT_EQ(Money::fromScaled(123456, -2).raw(), 12345600); // DECIMAL(15,2) 1234.56
    EXPECT_EQ(Money::fromScaled(-5, 0).raw(), -50000);
    EXPECT_EQ(Money::fromScaled(123455, -5).raw(), 12346); // 1.23455 -> 1.2346 (half to even)
    EXPECT_EQ(Money::fromScaled(123445, -5).raw(), 12344);
    EXPECT_EQ(Money::fromScaled(-123455, -5).raw(), -12346);
}

TEST(Money, AdditionIsExactWhereDoublesAreNot)
{
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += Money::parse("0.1").value();
    EXPECT_EQ(sum, Money::fromInt(1));
    EXPECT_EQ((Money::parse("1000.10").value() + Money::parse("2500.25").value()).toPlainString(), "3500.35");
}

TEST(Money, RoundedToUsesHalfEven)
{
    EXPECT_EQ(Money::parse("0.125").value().roundedTo(2).toPlainString(), "0.12");
    EXPECT_EQ(Money::parse("0.135").value().roundedTo(2).toPlainString(), "0.14");
    EXPECT_EQ(Money::parse("-0.125").value().roundedTo(2).toPlainString(), "-0.12");
    EXPECT_EQ(Money::parse("2.5").value().roundedTo(0).toPlainString(), "2");
    EXPECT_EQ(Money::parse("12.3456").value().roundedTo(4).toPlainString(), "12.3456");
    EXPECT_THROW(Money().roundedTo(5), std::invalid_argument);
}

TEST(Money, PlainStringIsShortestDecimal)
{
    EXPECT_EQ(Money::parse("1234.5").value().toPlainString(), "1234.5");
    EXPECT_EQ(Money::fromInt(-300).toPlainString(), "-300");
    EXPECT_EQ(Money().toPlainString(), "0");
    EXPECT_EQ(Money::fromRaw(-1).toPlainString(), "-0.0001");
    EXPECT_EQ(Money::fromRaw(100500).toPlainString(), "10.05");
    EXPECT_EQ(Money::fromRaw(std::numeric_limits<qint64>::min()).toPlainString(), "-922337203685477.5808");
}

} // namespace
