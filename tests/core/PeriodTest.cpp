#include <gtest/gtest.h>

#include "core/Period.h"

using core::Period;

namespace {

struct SelectionCase {
    const char *odmc, *odrok, *domc, *dorok;
    bool valid;
};

class PeriodSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PeriodSelection, ComparesMonthsAndYearsAsNumbers)
{
    const SelectionCase& c = GetParam();
    EXPECT_EQ(Period::fromSelection(c.odmc, c.odrok, c.domc, c.dorok).has_value(), c.valid)
        << c.odmc << "/" << c.odrok << " - " << c.domc << "/" << c.dorok;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PeriodSelection, ::testing::Values(
    SelectionCase{"01", "2013", "12", "2013", true},
    SelectionCase{"05", "2013", "05", "2013", true},     // one month
    SelectionCase{"05", "2013", "04", "2013", false},
    SelectionCase{"12", "2012", "01", "2013", true},     // years differ
    SelectionCase{"01", "2014", "12", "2013", false},
    SelectionCase{"5", "2013", "12", "2013", true},      // typed without the zero: still May
    SelectionCase{"10", "2013", "9", "2013", false},     // October after September
    SelectionCase{"ab", "2013", "12", "2013", false},
    SelectionCase{"", "2013", "12", "2013", false},
    SelectionCase{"01", "", "12", "2013", false},
    SelectionCase{"01", "2013", "", "2013", false},
    SelectionCase{"01", "2013", "12", "", false},
    SelectionCase{"00", "2013", "12", "2013", false},
    SelectionCase{"13", "2013", "12", "2014", false},
    SelectionCase{"01", "13", "12", "2013", false},      // not a four-digit year
    SelectionCase{"01", "20133", "12", "20133", false},
    SelectionCase{"-1", "2013", "12", "2013", false},
    SelectionCase{"1.5", "2013", "12", "2013", false},
    SelectionCase{"01", "1985", "12", "1985", true},     // the first year of the lists
    SelectionCase{"12", "1984", "01", "1985", false},
    SelectionCase{"01", "1900", "12", "1900", false},
    SelectionCase{"01", "2013", "01", "9999", false}
));

TEST(PeriodSelectionYears, UpToNextYearAndNoFurther)
{
    const QString next = QString::number(QDate::currentDate().year() + 1);
    const QString afterNext = QString::number(QDate::currentDate().year() + 2);
    EXPECT_TRUE(Period::fromSelection("01", next, "12", next).has_value());
    EXPECT_FALSE(Period::fromSelection("01", next, "01", afterNext).has_value());
}
// clang-format on

TEST(PeriodDates, WholeYear)
{
    const Period p = *Period::fromSelection("01", "2013", "12", "2013");
    EXPECT_EQ(p.start(), QDateTime(QDate(2013, 1, 1), QTime(0, 0)));
    EXPECT_EQ(p.end(), QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_EQ(p.firstText(), "2013-01-01");
    EXPECT_EQ(p.lastText(), "2013-12-31");
}

TEST(PeriodDates, LastDayOfTheToMonthIncludingLeapYears)
{
    const std::vector<std::tuple<const char*, const char*, const char*>> cases{
        {"02", "2012", "2012-02-29"}, {"02", "2013", "2013-02-28"}, {"02", "2000", "2000-02-29"},
        {"02", "1988", "1988-02-29"}, {"04", "2013", "2013-04-30"}, {"6", "2013", "2013-06-30"}};
    for (const auto& [month, year, endText] : cases) {
        const Period p = *Period::fromSelection("01", year, month, year);
        EXPECT_EQ(p.lastText(), endText) << month << "/" << year;
        EXPECT_EQ(p.end().time(), QTime(23, 59, 59, 999));
        EXPECT_EQ(p.firstText(), QString::fromLatin1(year) + "-01-01");
    }
}

// The command line's months and a stored period give the same value as the lists.
TEST(PeriodDates, EveryEdgeGivesTheSameValue)
{
    EXPECT_EQ(Period::fromMonths(3, 2013, 5, 2013), Period::fromSelection("3", "2013", "05", "2013"));
    EXPECT_EQ(*Period::fromMonths(3, 2013, 5, 2013), Period::ofDays(QDate(2013, 3, 1), QDate(2013, 5, 31)));
    EXPECT_FALSE(Period::fromMonths(13, 2013, 5, 2013).has_value());
    EXPECT_FALSE(Period().isValid());
}

} // namespace
