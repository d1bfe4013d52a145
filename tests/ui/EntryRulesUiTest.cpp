// The entry rules as the user meets them: running sums recomputed on leaving a member field,
// the tax number check with the focus put back, and answer lists that ignore typing.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "ui/AnswerList.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"

namespace {

class EntryRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setConnectionStep({});
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    ui::NumericEdit* field(const QString& name)
    {
        ui::NumericEdit* e = window->numeric(name);
        EXPECT_TRUE(e) << name.toStdString();
        return e;
    }
    // Types `text` into a field as the user would, replacing what it held, and leaves it with Tab.
    void typeAndLeave(QWidget* w, const QString& text)
    {
        focus(w);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, text);
        QTest::keyClick(w, Qt::Key_Tab);
    }
    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
    }
    static QString amount(const char* twoDecimals)
    {
        return QString::fromLatin1(twoDecimals).replace('.', core::localeDecimalSeparator());
    }

    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(EntryRules, EnterpriseTypeCountSumIncludesTheInsideColumn)
{
    field("Jvl_mik")->setCount(2);
    field("Jvl_in")->setCount(1);
    field("Jvl_ek")->setCount(4);
    typeAndLeave(field("Jvl_mal"), "3");
    EXPECT_EQ(field("Jvl_r")->text(), "10");
    EXPECT_EQ(window->shown().sheet.count("Jvl_r"), 10);
    EXPECT_EQ(field("Jvl_sred")->text(), "") << "an empty member stays empty";
}

TEST_F(EntryRules, ValueSumIsExactAndShownWithTwoDecimals)
{
    field("w_miej")->setMoney(core::Money::parse("2500.25"));
    typeAndLeave(field("w_wiej"), "1000.10");
    EXPECT_EQ(field("w_wiej")->text(), amount("1000.10"));
    EXPECT_EQ(field("sw_zarej")->text(), amount("3500.35"));
    EXPECT_EQ(window->shown().sheet.value("sw_zarej"), core::Money::parse("3500.35"));
}

TEST_F(EntryRules, ValueSumKeepsFourDecimalsOfTheMembers)
{
    // 0.005 + 0.005 shown alone would round to 0.00 + 0.00; the sum is taken from the held values.
    field("w_kob")->setMoney(core::Money::parse("0.0050"));
    field("w_men")->setMoney(core::Money::parse("0.0050"));
    typeAndLeave(field("w_popl"), "0");
    EXPECT_EQ(field("sw_plec")->money(), core::Money::parse("0.01"));
    EXPECT_EQ(field("sw_plec")->text(), amount("0.01"));
}

// Every row of every block: leaving any member recomputes that row's sum from all members, and
// only that row's sum.
TEST_F(EntryRules, EveryRowSumsItsOwnMembersOnly)
{
    const auto& cats = core::categories();
    for (const core::Grouping& g : core::groupings()) {
        SCOPED_TRACE(g.heading.toStdString());
        field(g.valueSum)->setMoney(core::Money::fromInt(777));
        qint64 expectedCount = 0;
        for (size_t i = 0; i < g.members.size(); ++i) {
            field(cats[g.members[i]].countField)->setCount(qint64(i + 1));
            field(cats[g.members[i]].valueField)->setMoney(core::Money::parse("0.1"));
            expectedCount += qint64(i + 1);
        }
        // Leave the first member without changing it.
        focus(field(cats[g.members.front()].countField));
        QTest::keyClick(field(cats[g.members.front()].countField), Qt::Key_Tab);
        EXPECT_EQ(field(g.countSum)->count(), expectedCount);
        EXPECT_EQ(field(g.valueSum)->money(), core::Money::fromInt(777)) << "a count never changes the value sum";

        focus(field(cats[g.members.back()].valueField));
        QTest::keyClick(field(cats[g.members.back()].valueField), Qt::Key_Tab);
        EXPECT_EQ(field(g.valueSum)->money(), core::Money::fromRaw(1000 * qint64(g.members.size())));
    }
}

TEST_F(EntryRules, EmptiedRowSumsToZero)
{
    field("Jvl_obr")->setCount(5);
    field("Jvl_poz")->setCount(5);
    typeAndLeave(field("Jvl_obr"), "");
    EXPECT_EQ(field("Jvl_obr")->text(), "");
    EXPECT_EQ(field("Jvl_poz")->text(), "0");

    field("Jvw_inw")->setMoney(core::Money::fromInt(3));
    typeAndLeave(field("Jvw_inw"), "");
    EXPECT_EQ(field("Jvw_poz")->text(), amount("0.00"));
}

TEST_F(EntryRules, TypedSumStaysUntilTheNextRecomputation)
{
    field("Jvl_10")->setCount(1);
    field("Jvl_300")->setCount(2);
    typeAndLeave(field("Jvl_ra"), "99");
    EXPECT_EQ(field("Jvl_ra")->text(), "99") << "leaving a sum recomputes nothing";
    EXPECT_EQ(window->shown().sheet.count("Jvl_ra"), 99);
    focus(field("Jvl_300"));
    QTest::keyClick(field("Jvl_300"), Qt::Key_Tab);
    EXPECT_EQ(field("Jvl_ra")->text(), "3");
}

TEST_F(EntryRules, SectorSumsCannotBeTyped)
{
    for (const char* name : {"sl_dzial", "sw_dzial"}) {
        ui::NumericEdit* e = field(name);
        EXPECT_TRUE(e->isReadOnly());
        focus(e);
        QTest::keyClicks(e, "12");
        EXPECT_EQ(e->text(), "") << name;
    }
}

// While what is typed is not yet one number, a field holds the figure it had before the entry
// (never 0, never a part of the text), and so does the sheet a save would store.
TEST_F(EntryRules, NumericFieldsHoldOnlyNumbers)
{
    window->shown().sheet.setCount("Jvl_mik", 3);
    window->shown().sheet.setValue("Jvw_mik", core::Money::parse("7.5"));
    window->sheetToWidgets();
    ui::NumericEdit* count = field("Jvl_mik");
    focus(count);
    count->selectAll();
    QTest::keyClicks(count, "1a2");
    EXPECT_EQ(count->text(), "1a2");
    EXPECT_EQ(count->count(), 3);
    EXPECT_EQ(window->shown().sheet.count("Jvl_mik"), 3);
    QTest::keyClick(count, Qt::Key_Backspace);
    QTest::keyClick(count, Qt::Key_Backspace);
    EXPECT_EQ(count->count(), 1);
    ui::NumericEdit* value = field("Jvw_mik");
    focus(value);
    value->selectAll();
    QTest::keyClicks(value, "12x,5");
    EXPECT_EQ(value->money(), core::Money::parse("7.5"));
    EXPECT_EQ(window->shown().sheet.value("Jvw_mik"), core::Money::parse("7.5"));
}

struct NipCase {
    const char* text;
    const char* warning; // nullptr: no warning
};

class NipCheck : public EntryRules, public ::testing::WithParamInterface<NipCase> {};

TEST_P(NipCheck, WarnsAndPutsTheFocusBack)
{
    auto* nip = window->widget<QLineEdit>("e_nip_inst");
    auto* next = window->widget<QLineEdit>("e_krs_inst");
    focus(nip);
    nip->setText(QString::fromUtf8(GetParam().text));
    next->setFocus(Qt::MouseFocusReason);
    const auto boxes = prompter.boxes();
    if (!GetParam().warning) {
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(next->hasFocus());
        return;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (uitest::Box{"warning", QString::fromUtf8(GetParam().warning), "Błąd!"}));
    EXPECT_TRUE(QTest::qWaitFor([nip] { return nip->hasFocus(); }));
    EXPECT_EQ(nip->text(), QString::fromUtf8(GetParam().text)) << "left as typed";
}

const char* const kLength = "Błędnie wprowadzony NIP. NIP musi składać się z dziesieciu cyfr.";
const char* const kDigits = "Błędnie wprowadzony NIP. NIP musi składać się z samych cyfr.";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NipCheck, ::testing::Values(
    NipCase{"", nullptr},
    NipCase{"1234567890", nullptr},
    NipCase{"0000000000", nullptr},
    NipCase{"123-456-78-90", kLength},
    NipCase{"123456789", kLength},
    NipCase{" 1234567890", kLength},
    NipCase{"12345678AB", kDigits},
    NipCase{"12345.7890", kDigits},
    NipCase{"+123456789", kDigits}));
// clang-format on

TEST_F(EntryRules, NipWarningComesOnceWhenTheFieldIsLeftAgain)
{
    auto* nip = window->widget<QLineEdit>("e_nip_inst");
    focus(nip);
    nip->setText("12");
    window->widget<QLineEdit>("e_krs_inst")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([nip] { return nip->hasFocus(); }));
    EXPECT_EQ(prompter.boxes().size(), 1u);
    nip->setText("");
    window->widget<QLineEdit>("e_krs_inst")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(prompter.boxes().size(), 1u) << "an emptied field passes";
}

class AnswerLists : public EntryRules, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnswerLists, IgnoreTypingButBrowseAndChoose)
{
    auto* list = qobject_cast<ui::AnswerList*>(window->combo(QString::fromLatin1(GetParam())));
    ASSERT_TRUE(list);
    if (list->count() == 0) {
        list->addItems({QString(), "Grupa A", "Grupa B"});
        list->setCurrentIndex(-1);
    }
    focus(list);
    QTest::keyClicks(list, "Tak");
    EXPECT_EQ(list->currentText(), "");
    QTest::keyClick(list, Qt::Key_Down); // onto the empty first item
    QTest::keyClick(list, Qt::Key_Down);
    const QString browsed = list->itemText(1);
    EXPECT_EQ(list->currentText(), browsed) << "arrow keys browse";
    for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_X, Qt::Key_1, Qt::Key_Space})
        QTest::keyClick(list, k);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(list->currentText(), browsed);
    list->setCurrentIndex(2);
    EXPECT_EQ(list->currentText(), list->itemText(2)) << "choosing an item sets it";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(All, AnswerLists, ::testing::Values(
    "cb_forma_inst", "cb_grupa", "cb_fundusz", "cb_analiza", "cb_syt", "cb_pot", "cb_kwal",
    "cb_wym_tech", "cb_wym_eko", "cb_wym_usl", "cb_et_zaw"));
// clang-format on

TEST_F(EntryRules, TypingTakIntoFundListLeavesItAndChoosingSetsIt)
{
    auto* list = window->combo("cb_fundusz");
    focus(list);
    QTest::keyClicks(list, "Tak");
    EXPECT_EQ(list->currentText(), "");
    EXPECT_EQ(window->shown().sheet.text("cb_fundusz"), "");
    list->setCurrentIndex(list->findText("Tak"));
    EXPECT_EQ(list->currentText(), "Tak");
    EXPECT_EQ(window->shown().sheet.text("cb_fundusz"), "Tak");
}

TEST_F(EntryRules, LoadedTextOutsideTheItemsIsShown)
{
    window->shown().sheet.setText("cb_syt", "Moze");
    window->shown().sheet.setText("cb_forma_inst", "Fundacja");
    window->sheetToWidgets();
    EXPECT_EQ(window->combo("cb_syt")->currentText(), "Moze");
    EXPECT_EQ(window->combo("cb_forma_inst")->currentIndex(), window->combo("cb_forma_inst")->findText("Fundacja"));
}

} // namespace
