// "Przepływy między okresami" from the history window: the periods with a register to choose
// from, the table of a small register pair with its totals, the measure switched, a cell's and a
// total's contracts on a double-click; screenshots of the table and a cell's list.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "data/ContractRegister.h"
#include "history/HistoryFixture.h"
#include "support/RecordingPrompter.h"
#include "ui/ContractListWindow.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/MovementWindow.h"
#include "ui/UiTestSupport.h"

using core::Money;

namespace {

const QString kShots = QStringLiteral(TARVORS_BINARY_DIR "/screenshots");

data::RegisterRow contract(qint64 id, const char* flags, const char* balance, int days = 0)
{
    data::RegisterRow r;
    r.id = id;
    r.client = QStringLiteral("Klient %1").arg(id);
    r.balance = *Money::parse(QString::fromLatin1(balance));
    const QString f = QString::fromLatin1(flags);
    r.active = f.contains('a');
    r.terminated = f.contains('t');
    r.lost = f.contains('l');
    if (r.active)
        r.arrearsDays = days;
    return r;
}

// The six periods of the history; registers for 3 (2012-07 – 2012-12), 1 (2013-01 – 2013-06)
// and 6 (2015).
class MovementFromHistory : public ::testing::Test, public uitest::ReportingWindow {
protected:
    void SetUp() override
    {
        historytest::storePeriods(session.db.ksu);
        fb::Transaction tr(session.db.ksu);
        tr.start();
        data::storeRegister(tr, 3, {contract(1, "a", "120")});
        // 1 on time, 2 late 45 days, 3 terminated, 4 active and lost on the last day.
        data::storeRegister(tr, 1,
                            {contract(1, "a", "100", 0), contract(2, "a", "200", 45), contract(3, "t", "300"),
                             contract(4, "al", "50", 120)});
        // 1 now over 90 days, 2 repaid, 3 lost, 5 new.
        data::storeRegister(tr, 6, {contract(1, "a", "90", 95), contract(3, "l", "300"), contract(5, "a", "70", 10)});
        tr.commit();
        openWindow();
    }

    ui::MovementWindow* openMovement()
    {
        window->findChild<QAction*>("Historiaportfela1")->trigger();
        auto* history = window->findChild<ui::HistoryWindow*>("HistoriaPortfela");
        if (!history)
            return nullptr;
        QTest::mouseClick(history->findChild<QPushButton*>("bb_przeplywy"), Qt::LeftButton);
        return window->findChild<ui::MovementWindow*>("PrzeplywyOkresow");
    }

    static QString cell(const QTableWidget* t, int r, int c)
    {
        return t->item(r, c) ? t->item(r, c)->text() : QString();
    }

    static void doubleClick(QTableWidget* t, int r, int c)
    {
        const QRect rect = t->visualItemRect(t->item(r, c));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, rect.center());
    }
};

TEST_F(MovementFromHistory, TableOfTheLastTwoPeriodsWithTheirTotals)
{
    ui::MovementWindow* w = openMovement();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // Only the periods with a register, in date order; the last two chosen.
    QStringList items;
    for (int i = 0; i < w->firstBox()->count(); ++i)
        items << w->firstBox()->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("2012-07-01 – 2012-12-31"), QStringLiteral("2013-01-01 – 2013-06-30"),
                                  QStringLiteral("2015-01-01 – 2015-12-31")}));
    EXPECT_EQ(w->firstBox()->currentIndex(), 1);
    EXPECT_EQ(w->secondBox()->currentIndex(), 2);

    // Rows: on time, 31-90, over 90, terminated, lost, new, total; columns likewise with
    // "spłacone lub nieaktywne".
    const QTableWidget* t = w->table();
    ASSERT_EQ(t->rowCount(), 7);
    ASSERT_EQ(t->columnCount(), 7);
    EXPECT_EQ(t->verticalHeaderItem(5)->text(), QStringLiteral("nowe"));
    EXPECT_EQ(t->horizontalHeaderItem(5)->text(), QStringLiteral("spłacone\nlub nieaktywne"));
    QStringList filled;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            if (!cell(t, r, c).isEmpty())
                filled << QStringLiteral("%1%2=%3").arg(r).arg(c).arg(cell(t, r, c));
    // 1 on time → over 90, 2 late → repaid, 3 terminated → lost, 4 lost (also active) → gone, 5 new.
    EXPECT_EQ(filled, (QStringList{"02=1", "15=1", "34=1", "45=1", "50=1"}));
    // Totals: the first period's rows down the last column, the second's across the last row.
    QStringList rowTotals, columnTotals;
    for (int i = 0; i < 7; ++i) {
        rowTotals << cell(t, i, 6);
        columnTotals << cell(t, 6, i);
    }
    EXPECT_EQ(rowTotals, (QStringList{"1", "1", "0", "1", "1", "1", "5"}));
    EXPECT_EQ(columnTotals, (QStringList{"1", "0", "1", "0", "1", "2", "5"}));
    // Contract 4 is in two rows of the first period and is named.
    auto* notes = w->findChild<QLabel*>("l_kilka_wierszy");
    EXPECT_FALSE(notes->isHidden());
    EXPECT_TRUE(notes->text().contains(QStringLiteral("W okresie 1: 1 umowa w kilku wierszach")))
        << notes->text().toStdString();
    EXPECT_TRUE(notes->text().endsWith(QStringLiteral(": 4."))) << notes->text().toStdString();

    // The balances at the second period's end: repaid and gone add nothing; the totals are the
    // second period's values.
    w->measureBox()->setFocus();
    QTest::keyClick(w->measureBox(), Qt::Key_Down);
    QTest::keyClick(w->measureBox(), Qt::Key_Down);
    ASSERT_EQ(w->measureBox()->currentIndex(), 2);
    EXPECT_EQ(cell(t, 0, 2), QStringLiteral("90,00"));
    EXPECT_EQ(cell(t, 5, 0), QStringLiteral("70,00"));
    EXPECT_EQ(cell(t, 1, 5), QStringLiteral("0,00"));
    EXPECT_EQ(cell(t, 6, 6), QStringLiteral("460,00"));
    QDir().mkpath(kShots);
    EXPECT_TRUE(w->grab().save(kShots + "/przeplywy_saldo2.png"));
    QTest::keyClick(w->measureBox(), Qt::Key_Up);
    EXPECT_EQ(cell(t, 6, 6), QStringLiteral("650,00")); // 100 + 200 + 300 + 50 at the first period's end
}

TEST_F(MovementFromHistory, ChoosingAnotherPeriodReadsItsMovement)
{
    ui::MovementWindow* w = openMovement();
    ASSERT_TRUE(w);
    // 2012-H2 → 2013-H1: contract 1 stays on time, the other three are new.
    w->firstBox()->setFocus();
    QTest::keyClick(w->firstBox(), Qt::Key_Up);
    w->secondBox()->setFocus();
    QTest::keyClick(w->secondBox(), Qt::Key_Up);
    ASSERT_EQ(w->firstBox()->currentIndex(), 0);
    ASSERT_EQ(w->secondBox()->currentIndex(), 1);
    const QTableWidget* t = w->table();
    EXPECT_EQ(cell(t, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(t, 5, 1), QStringLiteral("1"));
    EXPECT_EQ(cell(t, 5, 3), QStringLiteral("1"));
    EXPECT_EQ(cell(t, 5, 4), QStringLiteral("1")); // active and lost on the last day: lost
    EXPECT_EQ(cell(t, 6, 6), QStringLiteral("4"));
}

TEST_F(MovementFromHistory, DoubleClickListsTheContractsOfACellOrATotal)
{
    ui::MovementWindow* w = openMovement();
    ASSERT_TRUE(w);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    doubleClick(w->table(), 3, 4);
    ui::ContractListWindow* list = w->contractWindow();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->table()->rowCount(), 1);
    EXPECT_EQ(list->table()->item(0, 0)->text(), QStringLiteral("3"));
    EXPECT_EQ(list->table()->item(0, 3)->text(), QStringLiteral("300,00"));
    EXPECT_TRUE(list->findChild<QLabel*>("l_lista")->text().contains(QStringLiteral("wypowiedziane → okres 2")));

    // The column total of "spłacone lub nieaktywne": contracts 2 and 4, in the same window.
    doubleClick(w->table(), 6, 5);
    EXPECT_EQ(w->findChildren<ui::ContractListWindow*>().size(), 1);
    ASSERT_EQ(list->table()->rowCount(), 2);
    EXPECT_EQ(list->table()->item(0, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(list->table()->item(1, 0)->text(), QStringLiteral("4"));
    EXPECT_TRUE(list->findChild<QLabel*>("l_suma")->text().contains(
        QStringLiteral("Razem: 2 umowy, saldo na koniec okresu 1: 250,00")))
        << list->findChild<QLabel*>("l_suma")->text().toStdString();

    QDir().mkpath(kShots);
    EXPECT_TRUE(w->grab().save(kShots + "/przeplywy.png"));
    EXPECT_TRUE(list->grab().save(kShots + "/przeplywy_umowy.png"));

    // The button lists the current cell's contracts: the row total of "nowe" is contract 5.
    w->table()->setCurrentCell(5, 6);
    QTest::mouseClick(w->findChild<QPushButton*>("bb_umowy"), Qt::LeftButton);
    ASSERT_EQ(list->table()->rowCount(), 1);
    EXPECT_EQ(list->table()->item(0, 0)->text(), QStringLiteral("5"));
    // Esc closes the window.
    QTest::keyClick(w->table(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

TEST(MovementWithoutRegisters, SaysWhyTheTableIsEmpty)
{
    testsupport::RecordingPrompter prompter;
    ui::MovementWindow w(prompter, QDir::tempPath(), [](int, int) { return data::Movement{}; });
    w.setPeriods({});
    EXPECT_TRUE(w.findChild<QLabel*>("l_przeplywy")->text().contains(QStringLiteral("nie ma okresu z rejestrem umów")));
    w.openCell(0, 0);
    EXPECT_FALSE(w.contractWindow());
}

} // namespace
