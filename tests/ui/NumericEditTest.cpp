// The numeric edit field: what it shows for what it holds, what typing leaves in it, and the
// sheet kept in step with the window.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

#include "core/Formats.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"
#include "support/DefaultLocale.h"

using ui::NumericEdit;

namespace {

QString sep(const char* text)
{
    return QString::fromLatin1(text).replace('.', core::localeDecimalSeparator());
}

struct FormatCase {
    const char* locale;
    NumericEdit::Kind kind;
    const char* held; // nullptr: empty
    const char* suffix;
    const char* shown;
};

class Format : public ::testing::TestWithParam<FormatCase> {};

// Currency fields in the money format of the locale (grouping, two decimals); other value fields
// with two decimals and the locale's separator, no grouping; counts as digits.
TEST_P(Format, ShowsTwoDecimalsOrWholeNumberWithSuffix)
{
    const FormatCase c = GetParam();
    testsupport::DefaultLocale locale(c.locale);
    NumericEdit e(c.kind);
    e.setSuffix(QString::fromLatin1(c.suffix));
    e.setMoney(c.held ? core::Money::parse(QString::fromLatin1(c.held)) : std::nullopt);
    EXPECT_EQ(e.text(), QString::fromUtf8(c.shown));
}

constexpr auto kCurrency = NumericEdit::Kind::Currency;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Format, ::testing::Values(
    FormatCase{"pl_PL", NumericEdit::Kind::Decimal, nullptr, "", ""},
    FormatCase{"pl_PL", NumericEdit::Kind::Decimal, "0", "", "0,00"},
    FormatCase{"pl_PL", NumericEdit::Kind::Decimal, "1234.5678", "", "1234,57"},
    FormatCase{"pl_PL", NumericEdit::Kind::Decimal, "-0.5", "", "-0,50"},
    FormatCase{"pl_PL", kCurrency, "1500", "", "1\u00a0500,00"},
    FormatCase{"pl_PL", kCurrency, "-1234567.891", "", "-1\u00a0234\u00a0567,89"},
    FormatCase{"pl_PL", kCurrency, "999", "", "999,00"},
    FormatCase{"pl_PL", NumericEdit::Kind::Decimal, "12.5", " %", "12,50 %"},
    FormatCase{"pl_PL", NumericEdit::Kind::Decimal, nullptr, " %", ""},
    FormatCase{"pl_PL", NumericEdit::Kind::Whole, "7", "", "7"},
    FormatCase{"pl_PL", NumericEdit::Kind::Whole, "-3", "", "-3"},
    FormatCase{"en_US", kCurrency, "1500", "", "1,500.00"},
    FormatCase{"en_US", NumericEdit::Kind::Decimal, "1500", "", "1500.00"},
    FormatCase{"C", kCurrency, "1500", "", "1500.00"}));
// clang-format on

struct EditCase {
    const char* locale;
    const char* typed; // typed in front of what the field shows
    const char* held;
};

class EditShown : public ::testing::TestWithParam<EditCase> {};

// Editing what a currency field shows, grouping included, is taken in any locale.
TEST_P(EditShown, CurrencyFieldTakesItsOwnFormatBack)
{
    const EditCase c = GetParam();
    testsupport::DefaultLocale locale(c.locale);
    NumericEdit e(kCurrency);
    e.setMoney(core::Money::fromInt(1500));
    e.show();
    e.setFocus();
    e.setCursorPosition(0);
    QTest::keyClicks(&e, QString::fromUtf8(c.typed));
    EXPECT_EQ(e.money(), core::Money::parse(QString::fromLatin1(c.held))) << e.text().toStdString();
    e.clearFocus();
    EXPECT_EQ(e.text(), core::moneyText(*core::Money::parse(QString::fromLatin1(c.held))));
}

INSTANTIATE_TEST_SUITE_P(Locales, EditShown,
                         ::testing::Values(EditCase{"pl_PL", "2", "21500"}, EditCase{"en_US", "2", "21500"},
                                           EditCase{"de_DE", "2", "21500"}, EditCase{"en_US", "-", "-1500"}));

TEST(NumericEdit, HoldsFourDecimalsWhileShowingTwo)
{
    NumericEdit e(NumericEdit::Kind::Currency);
    e.setMoney(core::Money::parse("10.1234"));
    EXPECT_EQ(e.text(), sep("10.12"));
    EXPECT_EQ(e.money(), core::Money::parse("10.1234"));
}

TEST(NumericEdit, ReportsOnlyRealChanges)
{
    NumericEdit e(NumericEdit::Kind::Decimal);
    QSignalSpy changed(&e, &NumericEdit::valueChanged);
    e.setMoney(core::Money::parse("1.5"));
    e.setMoney(core::Money::parse("1.5"));
    e.clearValue();
    EXPECT_EQ(changed.count(), 2);
}

TEST(NumericEdit, EmptyReadsAsZero)
{
    NumericEdit e(NumericEdit::Kind::Whole);
    EXPECT_FALSE(e.count().has_value());
    EXPECT_EQ(e.countOrZero(), 0);
    EXPECT_EQ(e.moneyOrZero(), core::Money());
}

TEST(NumericEdit, TypedSuffixFieldValueExcludesTheSuffix)
{
    NumericEdit e(NumericEdit::Kind::Decimal);
    e.setSuffix(" %");
    e.show();
    e.setFocus();
    QTest::keyClicks(&e, "3.25");
    EXPECT_EQ(e.money(), core::Money::parse("3.25"));
    e.clearFocus();
    e.setMoney(core::Money::parse("4"));
    EXPECT_EQ(e.text(), sep("4.00 %"));
    e.setCursorPosition(1);
    QTest::keyClick(&e, Qt::Key_5);
    EXPECT_EQ(e.money(), core::Money::parse("45")) << "typing inside the shown text keeps the suffix out";
}

struct ReadCase {
    NumericEdit::Kind kind;
    const char* typed;
    NumericEdit::Reading reading;
    const char* value; // the number read, for Number
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << '"' << c.typed << '"';
}

class Reading : public ::testing::TestWithParam<ReadCase> {};

// The edges of the columns behind the fields, and forms the grids show (grouped amounts).
TEST_P(Reading, TellsANumberOutsideItsColumnFromNoNumber)
{
    const ReadCase c = GetParam();
    const NumericEdit::Typed t = NumericEdit::read(c.kind, QString::fromUtf8(c.typed));
    EXPECT_EQ(t.reading, c.reading);
    EXPECT_EQ(t.value, c.value ? core::Money::parse(QString::fromLatin1(c.value)) : std::nullopt);
}

using R = NumericEdit::Reading;
constexpr auto kWhole = NumericEdit::Kind::Whole;
constexpr auto kDecimal = NumericEdit::Kind::Decimal;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Reading, ::testing::Values(
    ReadCase{kWhole, "0000000002147483647", R::Number, "2147483647"},
    ReadCase{kWhole, "2147483648", R::TooBig, nullptr},
    ReadCase{kWhole, "-2147483648", R::Number, "-2147483648"},
    ReadCase{kWhole, "-99999999999999999999999", R::TooSmall, nullptr},
    ReadCase{kWhole, "-", R::NotNumber, nullptr},
    ReadCase{kWhole, "", R::Empty, nullptr},
    ReadCase{kDecimal, "1 234,56", R::Number, "1234.56"},
    ReadCase{kDecimal, "12\u00a0345.5", R::Number, "12345.5"},
    ReadCase{kDecimal, "9999999999999.994", R::Number, "9999999999999.994"},
    ReadCase{kDecimal, "9999999999999.995", R::TooBig, nullptr},
    ReadCase{kDecimal, "-9999999999999.995", R::TooSmall, nullptr},
    ReadCase{kDecimal, "123456789012345678,5", R::TooBig, nullptr},
    ReadCase{kDecimal, "12\u00a0345\u00a0678\u00a0901\u00a0234,00", R::TooBig, nullptr},
    ReadCase{kDecimal, "0,", R::Number, "0"},
    ReadCase{kDecimal, ",", R::NotNumber, nullptr},
    ReadCase{kDecimal, "12a", R::NotNumber, nullptr},
    ReadCase{kDecimal, "1.500,50", R::Number, "1500.5"},
    ReadCase{kDecimal, "1.500", R::Number, "1500"},
    ReadCase{NumericEdit::Kind::Currency, "1,234.56", R::NotNumber, nullptr},
    ReadCase{NumericEdit::Kind::Ratio, "1.500", R::Number, "1.5"},
    ReadCase{kWhole, "1.500", R::Number, "1500"}));
// clang-format on

// The keypad's separator key types the decimal comma whatever its layout gives; the main
// keyboard's dot types a dot, which groups thousands.
TEST(NumericEdit, KeypadSeparatorTypesTheDecimalSeparator)
{
    testsupport::DefaultLocale polish("pl_PL");
    NumericEdit e(NumericEdit::Kind::Decimal);
    e.show();
    e.setFocus();
    QTest::keyClicks(&e, "12");
    QTest::keyClick(&e, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(&e, "5");
    EXPECT_EQ(e.text(), "12,5");
    EXPECT_EQ(e.money(), core::Money::parse("12.5"));
    e.clear();
    QTest::keyClicks(&e, "1.500");
    EXPECT_EQ(e.text(), "1.500");
    EXPECT_EQ(e.money(), core::Money::parse("1500"));
}

// A value the program puts into the field ends the entry the user was typing: no warning about
// the number that was typed before comes when the field is left afterwards.
TEST(NumericEdit, ValueSetByTheProgramEndsTheEntry)
{
    QStringList warned;
    NumericEdit e(NumericEdit::Kind::Whole);
    e.setWarn([&](const QString& text, const QString&) { warned << text; });
    e.setCount(1);
    e.show();
    e.setFocus();
    QTest::keyClicks(&e, "99999999999");
    EXPECT_EQ(e.count(), 1) << "held while typed: the value before the entry";
    e.setCount(3);
    EXPECT_TRUE(e.commitEntry());
    EXPECT_TRUE(warned.isEmpty());
    EXPECT_EQ(e.text(), "3");
}

// The window and its working copy: loading shows the sheet, edits write it back.
TEST(SheetBinding, LoadShowsTheSheetAndEditsWriteItBack)
{
    uitest::ScriptedPrompter prompter;
    data::Session session;
    ui::MainWindow window(session, &prompter);
    window.shown().sheet.setText("e_nazwa_inst", "Fundusz Łódzki");
    window.shown().sheet.setCount("Jvl_mik", 4);
    window.shown().sheet.setValue("Jvw_mik", core::Money::parse("1234.5678"));
    window.shown().sheet.setValue("jv_min_opr", core::Money::parse("3.5"));
    window.shown().sheet.setDate("dt_rok_inst", QDate(1995, 4, 1));
    window.shown().sheet.setText("cb_fundusz", "Tak");
    window.sheetToWidgets();
    EXPECT_EQ(window.widget<QLineEdit>("e_nazwa_inst")->text(), "Fundusz Łódzki");
    EXPECT_EQ(window.numeric("Jvl_mik")->text(), "4");
    EXPECT_EQ(window.numeric("Jvw_mik")->text(), sep("1234.57"));
    EXPECT_EQ(window.numeric("jv_min_opr")->text(), sep("3.50 %"));
    EXPECT_EQ(window.widget<QDateEdit>("dt_rok_inst")->date(), QDate(1995, 4, 1));
    EXPECT_EQ(window.combo("cb_fundusz")->currentText(), "Tak");

    const core::PeriodSheet loaded = window.shown().sheet;
    window.widgetsToSheet();
    EXPECT_TRUE(window.shown().sheet == loaded) << "a round trip keeps four decimals and empties";

    window.numeric("Jvl_mik")->setFocus();
    window.numeric("Jvl_mik")->selectAll();
    QTest::keyClicks(window.numeric("Jvl_mik"), "9");
    EXPECT_EQ(window.shown().sheet.count("Jvl_mik"), 9);
    window.widget<QLineEdit>("e_nazwa_inst")->setText("Inny");
    EXPECT_EQ(window.shown().sheet.text("e_nazwa_inst"), "Inny");
    // A figure set by code reaches the sheet too, so save and print see what the window shows.
    window.numeric("Jvw_pw")->setMoney(core::Money::parse("7.25"));
    EXPECT_EQ(window.shown().sheet.value("Jvw_pw"), core::Money::parse("7.25"));
    window.numeric("Jvw_pw")->clearValue();
    EXPECT_FALSE(window.shown().sheet.value("Jvw_pw").has_value());
}

TEST(SheetBinding, MissingDateShowsDayZero)
{
    data::Session session;
    uitest::ScriptedPrompter prompter;
    ui::MainWindow window(session, &prompter);
    window.sheetToWidgets();
    EXPECT_EQ(window.widget<QDateEdit>("dt_rok_inst")->date(), QDate(1899, 12, 30));
}

} // namespace
