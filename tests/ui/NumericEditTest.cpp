// The numeric edit field: what it shows for what it holds, what typing leaves in it, and the
// sheet kept in step with the window.
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/Formats.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"

using ui::NumericEdit;

namespace {

QString sep(const char* text)
{
    return QString::fromLatin1(text).replace('.', core::localeDecimalSeparator());
}

struct FormatCase {
    NumericEdit::Kind kind;
    const char* held;               // nullptr: empty
    const char* suffix;
    const char* shown;
};

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, ShowsTwoDecimalsOrWholeNumberWithSuffix)
{
    const FormatCase c = GetParam();
    NumericEdit e(c.kind);
    e.setSuffix(QString::fromLatin1(c.suffix));
    e.setMoney(c.held ? core::Money::parse(QString::fromLatin1(c.held)) : std::nullopt);
    EXPECT_EQ(e.text(), sep(c.shown));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Format, ::testing::Values(
    FormatCase{NumericEdit::Kind::Decimal, nullptr, "", ""},
    FormatCase{NumericEdit::Kind::Decimal, "0", "", "0.00"},
    FormatCase{NumericEdit::Kind::Decimal, "1234.5678", "", "1234.57"},
    FormatCase{NumericEdit::Kind::Decimal, "-0.5", "", "-0.50"},
    FormatCase{NumericEdit::Kind::Currency, "1500", "", "1500.00"},
    FormatCase{NumericEdit::Kind::Decimal, "12.5", " %", "12.50 %"},
    FormatCase{NumericEdit::Kind::Decimal, nullptr, " %", ""},
    FormatCase{NumericEdit::Kind::Whole, "7", "", "7"},
    FormatCase{NumericEdit::Kind::Whole, "-3", "", "-3"}));
// clang-format on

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

// The window and its working copy: loading shows the sheet, edits write it back.
TEST(SheetBinding, LoadShowsTheSheetAndEditsWriteItBack)
{
    uitest::ScriptedPrompter prompter;
    data::Session session;
    session.prompter = &prompter;
    ui::MainWindow window(session);
    session.sheet.setText("e_nazwa_inst", "Fundusz Łódzki");
    session.sheet.setCount("Jvl_mik", 4);
    session.sheet.setValue("Jvw_mik", core::Money::parse("1234.5678"));
    session.sheet.setValue("jv_min_opr", core::Money::parse("3.5"));
    session.sheet.setDate("dt_rok_inst", QDate(1995, 4, 1));
    session.sheet.setText("cb_fundusz", "Tak");
    window.sheetToWidgets();
    EXPECT_EQ(window.widget<QLineEdit>("e_nazwa_inst")->text(), "Fundusz Łódzki");
    EXPECT_EQ(window.numeric("Jvl_mik")->text(), "4");
    EXPECT_EQ(window.numeric("Jvw_mik")->text(), sep("1234.57"));
    EXPECT_EQ(window.numeric("jv_min_opr")->text(), sep("3.50 %"));
    EXPECT_EQ(window.widget<QDateEdit>("dt_rok_inst")->date(), QDate(1995, 4, 1));
    EXPECT_EQ(window.combo("cb_fundusz")->currentText(), "Tak");

    const core::PeriodSheet loaded = session.sheet;
    window.widgetsToSheet();
    EXPECT_TRUE(session.sheet == loaded) << "a round trip keeps four decimals and empties";

    window.numeric("Jvl_mik")->setFocus();
    window.numeric("Jvl_mik")->selectAll();
    QTest::keyClicks(window.numeric("Jvl_mik"), "9");
    EXPECT_EQ(session.sheet.count("Jvl_mik"), 9);
    window.widget<QLineEdit>("e_nazwa_inst")->setText("Inny");
    EXPECT_EQ(session.sheet.text("e_nazwa_inst"), "Inny");
    // A figure set by code reaches the sheet too, so save and print see what the window shows.
    window.numeric("Jvw_pw")->setMoney(core::Money::parse("7.25"));
    EXPECT_EQ(session.sheet.value("Jvw_pw"), core::Money::parse("7.25"));
    window.numeric("Jvw_pw")->clearValue();
    EXPECT_FALSE(session.sheet.value("Jvw_pw").has_value());
}

TEST(SheetBinding, MissingDateShowsDayZero)
{
    data::Session session;
    uitest::ScriptedPrompter prompter;
    session.prompter = &prompter;
    ui::MainWindow window(session);
    window.sheetToWidgets();
    EXPECT_EQ(window.widget<QDateEdit>("dt_rok_inst")->date(), QDate(1899, 12, 30));
}

} // namespace
