#include <gtest/gtest.h>

#include <QRegularExpression>

#include "core/Formats.h"

using namespace core;

namespace {

Money m(const char* text) { return Money::parse(QString::fromLatin1(text)).value(); }

TEST(Formats, AmountFormAppendsZeroDecimalsOnlyToWholeAmounts)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"1500", "1500.00"}, {"1234.5", "1234.5"}, {"0.25", "0.25"}, {"-300", "-300.00"},
        {"100", "100.00"},   {"100.5", "100.5"},   {"100.05", "100.05"}, {"0", "0.00"},
        {"1234567.8912", "1234567.8912"}, {"-0.5", "-0.5"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(amountForm(m(in)), QString::fromLatin1(out)) << in;
}

TEST(Formats, PercentFormTakesFifteenSignificantDigits)
{
    EXPECT_EQ(percentForm(12.35), "12.35");
    EXPECT_EQ(percentForm(0.0), "0.00");
    EXPECT_EQ(percentForm(5.0), "5.00");
    EXPECT_EQ(percentForm(0.1 + 0.2), "0.3");                 // 0.30000000000000004 at 15 digits
    EXPECT_EQ(percentForm(100.0 / 3.0), "33.3333333333333");
    EXPECT_EQ(percentForm(-2.5), "-2.5");
}

TEST(Formats, GeneralNumberHasNoGroupingNoTrailingZerosAndTheGivenSeparator)
{
    EXPECT_EQ(generalNumber(1234.5, QLatin1Char(',')), "1234,5");
    EXPECT_EQ(generalNumber(1234.5, QLatin1Char('.')), "1234.5");
    EXPECT_EQ(generalNumber(0.0, QLatin1Char(',')), "0");
    EXPECT_EQ(generalNumber(-0.0, QLatin1Char(',')), "0");
    EXPECT_EQ(generalNumber(1500.0, QLatin1Char(',')), "1500");
    EXPECT_EQ(generalNumber(123456789012345.0, QLatin1Char('.')), "123456789012345");
    EXPECT_EQ(generalNumber(0.1 + 0.7, QLatin1Char('.')), "0.8");
    EXPECT_EQ(generalNumber(0.0001, QLatin1Char('.')), "0.0001");
    EXPECT_EQ(generalNumber(1e20, QLatin1Char('.')), "1E20");        // beyond 15 whole digits
    EXPECT_EQ(generalNumber(1.5e-7, QLatin1Char(',')), "1,5E-7");
    EXPECT_EQ(generalNumber(m("1234.5678"), QLatin1Char(',')), "1234,5678");
    EXPECT_EQ(generalNumber(m("-300"), QLatin1Char(',')), "-300");
    EXPECT_EQ(generalNumber(1234.5), generalNumber(1234.5, localeDecimalSeparator()));
}

TEST(Formats, AmountText11IsRightAlignedAndNeverCut)
{
    EXPECT_EQ(amountText11(1234.5, QLatin1Char(',')), "    1234,50");
    EXPECT_EQ(amountText11(0.0, QLatin1Char('.')), "       0.00");
    EXPECT_EQ(amountText11(-12.345678, QLatin1Char(',')), "     -12,35");
    EXPECT_EQ(amountText11(12345678901.25, QLatin1Char(',')), "12345678901,25");
    EXPECT_EQ(amountText11(1234.5).size(), 11);
}

TEST(Formats, RoundHalfEvenSendsTiesToTheEvenNeighbour)
{
    const std::vector<std::tuple<double, int, double>> cases{
        {0.125, 2, 0.12}, {0.375, 2, 0.38}, {-0.125, 2, -0.12}, {2.5, 0, 2.0},  {3.5, 0, 4.0},
        {12.3456, 2, 12.35}, {33.333333, 2, 33.33}, {66.666666, 2, 66.67}, {0.0, 2, 0.0}, {-2.5, 0, -2.0},
    };
    for (const auto& [v, d, want] : cases)
        EXPECT_DOUBLE_EQ(roundHalfEven(v, d), want) << v << " to " << d;
}

TEST(Formats, PeriodTextPadsMonthAndDayOnly)
{
    EXPECT_EQ(periodText(QDate(2013, 1, 1)), "2013-01-01");
    EXPECT_EQ(periodText(QDate(2012, 2, 29)), "2012-02-29");
    EXPECT_EQ(periodText(QDate(2013, 12, 31)), "2013-12-31");
    EXPECT_EQ(periodText(QDate(985, 3, 7)), "985-03-07");
}

TEST(Formats, ShortDateLongTimeShowsDateThenWallClockTimeWithoutZone)
{
    const QDateTime dt(QDate(2013, 6, 30), QTime(13, 5, 9));
    const QString s = shortDateLongTime(dt);
    EXPECT_TRUE(s.startsWith(shortDate(dt.date()) + QLatin1Char(' '))) << s.toStdString();
    EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("(13|1):05:09")))) << s.toStdString();
    EXPECT_FALSE(s.contains(QRegularExpression(QStringLiteral("[A-Z]{3,}$")))) << s.toStdString();
    EXPECT_EQ(shortDate(dt.date()), QLocale::system().toString(dt.date(), QLocale::ShortFormat));
}

} // namespace
