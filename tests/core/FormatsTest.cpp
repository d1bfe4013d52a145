#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include <QRegularExpression>

#include "core/Formats.h"
#include "support/DefaultLocale.h"

using namespace core;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

TEST(Formats, AmountFormAppendsZeroDecimalsOnlyToWholeAmounts)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"1500", "1500.00"},  {"1234.5", "1234.5"}, {"0.25", "0.25"},
        {"-300", "-300.00"},  {"100", "100.00"},    {"100.5", "100.5"},
        {"100.05", "100.05"}, {"0", "0.00"},        {"1234567.8912", "1234567.8912"},
        {"-0.5", "-0.5"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(amountForm(m(in)), QString::fromLatin1(out)) << in;
}

TEST(Formats, PercentFormTakesFifteenSignificantDigits)
{
    EXPECT_EQ(percentForm(12.35), "12.35");
    EXPECT_EQ(percentForm(0.0), "0.00");
    EXPECT_EQ(percentForm(5.0), "5.00");
    EXPECT_EQ(percentForm(0.1 + 0.2), "0.3"); // 0.30000000000000004 at 15 digits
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
    EXPECT_EQ(generalNumber(1e20, QLatin1Char('.')), "1E20"); // beyond 15 whole digits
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
        {0.125, 2, 0.12},    {0.375, 2, 0.38},      {-0.125, 2, -0.12},    {2.5, 0, 2.0}, {3.5, 0, 4.0},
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

// The documents' "Data utworzenia" and "Data importowania" in the user's short date and long
// time, without the time zone.
TEST(Formats, ShortDateLongTimeShowsDateThenWallClockTimeWithoutZone)
{
    const QDateTime dt(QDate(2013, 6, 30), QTime(13, 5, 9));
    struct Case {
        const char* locale;
        const char* date;
        const char* dateTime;
    };
    for (const Case& c :
         {Case{"pl_PL", "30.06.2013", "30.06.2013 13:05:09"}, Case{"de_DE", "30.06.13", "30.06.13 13:05:09"},
          Case{"en_US", "6/30/13", "6/30/13 1:05:09\u202fPM"}}) {
        testsupport::DefaultLocale locale(c.locale);
        EXPECT_EQ(shortDate(dt.date()), QString::fromUtf8(c.date)) << c.locale;
        const QString s = shortDateLongTime(dt);
        EXPECT_TRUE(s == QString::fromUtf8(c.dateTime)
                    || s == QString::fromUtf8(c.dateTime).replace(QChar(0x202f), ' '))
            << c.locale << ": " << s.toStdString();
    }
}

struct MoneyTextCase {
    const char* locale;
    const char* amount;
    const char* shown;
};

class MoneyText : public ::testing::TestWithParam<MoneyTextCase> {};

// The money format of each locale, computed exactly, and read back by the field that shows it.
TEST_P(MoneyText, GroupsAsTheLocaleAndReadsBackToTheSameAmount)
{
    const MoneyTextCase& c = GetParam();
    const QLocale locale{QString::fromLatin1(c.locale)};
    const Money amount = m(c.amount);
    EXPECT_EQ(moneyText(amount, locale), QString::fromUtf8(c.shown));
    EXPECT_EQ(readAmount(moneyText(amount, locale), locale), amount.roundedTo(2));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Locales, MoneyText, ::testing::Values(
    MoneyTextCase{"pl_PL", "1500", "1\u00a0500,00"},
    MoneyTextCase{"pl_PL", "-1234567.891", "-1\u00a0234\u00a0567,89"},
    MoneyTextCase{"pl_PL", "999.995", "1\u00a0000,00"},
    MoneyTextCase{"pl_PL", "0", "0,00"},
    MoneyTextCase{"pl_PL", "9999999999999.99", "9\u00a0999\u00a0999\u00a0999\u00a0999,99"},
    MoneyTextCase{"en_US", "1500", "1,500.00"},
    MoneyTextCase{"en_US", "-100", "-100.00"},
    MoneyTextCase{"de_DE", "1234567.5", "1.234.567,50"},
    MoneyTextCase{"fr_FR", "1500.25", "1\u202f500,25"},
    MoneyTextCase{"C", "1500", "1500.00"}));
// clang-format on

struct ReadCase {
    const char* locale;
    const char* text;
    const char* amount; // nullptr: not an amount
};

class ReadAmount : public ::testing::TestWithParam<ReadCase> {};

// What a user types or edits: the locale's grouping counts only in groups of three, so a comma
// typed as a Polish decimal separator stays one even where the comma groups thousands.
TEST_P(ReadAmount, TakesTheLocalesGroupingOnlyInGroupsOfThree)
{
    const ReadCase& c = GetParam();
    const auto read = readAmount(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)));
    if (!c.amount) {
        EXPECT_FALSE(read.has_value()) << c.locale << " " << c.text;
    } else {
        EXPECT_EQ(read, m(c.amount)) << c.locale << " " << c.text;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, ReadAmount, ::testing::Values(
    ReadCase{"en_US", "1,500.00", "1500"},
    ReadCase{"en_US", "21,000.00", "21000"},
    ReadCase{"en_US", "1,500", "1500"},
    ReadCase{"en_US", "-1,234,567.5", "-1234567.5"},
    ReadCase{"en_US", "1,5", "1.5"},
    ReadCase{"en_US", "12,34", "12.34"},
    ReadCase{"en_US", "1234,5", "1234.5"},
    ReadCase{"en_US", "1,50,0.00", nullptr},
    ReadCase{"en_US", "2221,000.00", "2221000"},
    ReadCase{"de_DE", "2221.000,00", "2221000"},
    ReadCase{"de_DE", "1.500,00", "1500"},
    ReadCase{"de_DE", "1.500", "1500"},
    ReadCase{"de_DE", "1.5", "1.5"},
    ReadCase{"pl_PL", "1\u00a0500,00", "1500"},
    ReadCase{"pl_PL", "1 500,5", "1500.5"},
    ReadCase{"pl_PL", "1500.5", "1500.5"},
    ReadCase{"pl_PL", "1,500", "1.5"},
    ReadCase{"pl_PL", "1.500,00", "1500"},
    ReadCase{"pl_PL", "1,234.56", nullptr},
    ReadCase{"pl_PL", "abc", nullptr},
    ReadCase{"pl_PL", "", nullptr}));
// clang-format on

} // namespace

// The C library's number forms follow the process's locale (a Qt application sets it from the
// environment): under pl_PL its printf writes a decimal comma. The texts must not change with it.
TEST(GeneralNumberLocale, SameUnderAPolishCLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "pl_PL.UTF-8")) {
        GTEST_SKIP() << "pl_PL.UTF-8 is not generated here";
    }
    const QString got = core::generalNumber(19000.5, QLatin1Char(','));
    const QString amount = core::percentForm(12.35);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(got, QStringLiteral("19000,5"));
    EXPECT_EQ(amount, QStringLiteral("12.35"));
}

namespace {

// The one JSON string writer: every control character escaped (C0, DEL, C1), also the two
// characters JavaScript takes for line ends and those no text may hold; a pair kept as it is.
TEST(JsonString, EscapesEveryControlCharacter)
{
    const std::vector<std::pair<QString, const char*>> cases{
        {QStringLiteral("Łódź \"A\" \\"), "\"Łódź \\\"A\\\" \\\\\""},
        {QStringLiteral("a\r\nb\tc"), "\"a\\r\\nb\\tc\""},
        {QString(QChar(0)) + QChar(7) + QChar(0x1F), "\"\\u0000\\u0007\\u001f\""},
        {QString(QChar(0x7F)) + QChar(0x85) + QChar(0x9F), "\"\\u007f\\u0085\\u009f\""},
        {QString(QChar(0x2028)) + QChar(0x2029), "\"\\u2028\\u2029\""},
        {QString(QChar(0xFFFE)) + QChar(0xFFFF), "\"\\ufffe\\uffff\""},
        {QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00), "\"\\ud800x\\udc00\""},
        {QString::fromUcs4(U"\U0001F600"), "\"\U0001F600\""},
    };
    for (const auto& [text, json] : cases)
        EXPECT_EQ(core::jsonString(text), QString::fromUtf8(json)) << json;
}

// A CSV text cell that a spreadsheet would run as a formula gets an apostrophe; quoting as before,
// and also for a semicolon (the list separator of a Polish spreadsheet).
TEST(CsvCell, FormulaLikeTextsGetAnApostrophe)
{
    const std::vector<std::pair<QString, const char*>> cases{
        {QStringLiteral("=1+1"), "'=1+1"},
        {QStringLiteral("+48"), "'+48"},
        {QStringLiteral("-2"), "'-2"},
        {QStringLiteral("@A1"), "'@A1"},
        {QStringLiteral("\tx"), "'\tx"},
        {QStringLiteral("\rx"), "\"'\rx\""},
        {QStringLiteral("=HYPERLINK(\"a\",\"b\")"), "\"'=HYPERLINK(\"\"a\"\",\"\"b\"\")\""},
        {QStringLiteral("a;b"), "\"a;b\""},
        {QStringLiteral(" =1"), " =1"},
        {QStringLiteral("a=1"), "a=1"},
        {QString(), ""},
    };
    for (const auto& [text, csv] : cases)
        EXPECT_EQ(core::csvCell(text), QString::fromUtf8(csv)) << csv;
}

} // namespace
