#include <gtest/gtest.h>

#include "period/Periods.h"

using namespace period;

namespace {

struct SelectionCase {
    const char *odmc, *odrok, *domc, *dorok;
    bool valid;
};

class PeriodSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PeriodSelection, ComparesMonthsAndYearsAsNumbers)
{
    const SelectionCase& c = GetParam();
    EXPECT_EQ(checkPeriodSelection(c.odmc, c.odrok, c.domc, c.dorok), c.valid)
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
    EXPECT_TRUE(checkPeriodSelection("01", next, "12", next));
    EXPECT_FALSE(checkPeriodSelection("01", next, "01", afterNext));
}
// clang-format on

TEST(PeriodDates, WholeYear)
{
    core::PeriodState st;
    computePeriodDates(st, "01", "2013", "12", "2013");
    EXPECT_EQ(st.start, QDateTime(QDate(2013, 1, 1), QTime(0, 0)));
    EXPECT_EQ(st.end, QDateTime(QDate(2013, 12, 31), QTime(23, 59, 59, 999)));
    EXPECT_EQ(st.startText, "2013-01-01");
    EXPECT_EQ(st.endText, "2013-12-31");
    EXPECT_EQ(captionFrom(st), "od 2013-01-01");
    EXPECT_EQ(captionTo(st), "do 2013-12-31");
}

TEST(PeriodDates, LastDayOfTheToMonthIncludingLeapYears)
{
    const std::vector<std::tuple<const char*, const char*, const char*>> cases{
        {"02", "2012", "2012-02-29"}, {"02", "2013", "2013-02-28"}, {"02", "2000", "2000-02-29"},
        {"02", "1900", "1900-02-28"}, {"04", "2013", "2013-04-30"}, {"6", "2013", "2013-06-30"}};
    for (const auto& [month, year, endText] : cases) {
        core::PeriodState st;
        computePeriodDates(st, "01", year, month, year);
        EXPECT_EQ(st.endText, endText) << month << "/" << year;
        EXPECT_EQ(st.end.time(), QTime(23, 59, 59, 999));
        EXPECT_EQ(st.startText, QString::fromLatin1(year) + "-01-01");
    }
}

TEST(PeriodDates, UnusableTextIsRejectedAndLeavesTheStateAlone)
{
    core::PeriodState st;
    computePeriodDates(st, "03", "2013", "03", "2013");
    EXPECT_THROW(computePeriodDates(st, "xx", "2013", "03", "2013"), std::invalid_argument);
    EXPECT_THROW(computePeriodDates(st, "03", "2013", "13", "2013"), std::invalid_argument);
    EXPECT_EQ(st.startText, "2013-03-01");
    EXPECT_EQ(st.endText, "2013-03-31");
}

TEST(PeriodLists, MonthsAndYears)
{
    const QStringList months = monthItems();
    ASSERT_EQ(months.size(), 12);
    EXPECT_EQ(months.first(), "01");
    EXPECT_EQ(months.at(8), "09");
    EXPECT_EQ(months.last(), "12");

    const QStringList years = yearItems(2026);
    EXPECT_EQ(years.first(), "1985");
    EXPECT_EQ(years.last(), "2027");
    EXPECT_EQ(years.size(), 2027 - 1985 + 1);
    EXPECT_EQ(yearItems().last(), QString::number(QDate::currentDate().year() + 1));
}

} // namespace
