// The period lists of the window.
#include <gtest/gtest.h>

#include <QDate>

#include "period/Periods.h"

using namespace period;

namespace {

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

TEST(PeriodCaptions, FirstAndLastDay)
{
    const core::Period p = core::Period::ofDays(QDate(2013, 1, 1), QDate(2013, 12, 31));
    EXPECT_EQ(captionFrom(p), "od 2013-01-01");
    EXPECT_EQ(captionTo(p), "do 2013-12-31");
}

} // namespace
