// The window on a reporting database that other stations use too: the dictionary load runs
// beside the window and tells its outcome once it is stored, and a save never goes over a period
// that another station imported again.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "core/Formats.h"
#include "fixtures/LoanDb.h"
#include "period/PeriodData.h"
#include "support/ReportingDb.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"

using testsupport::money;
using Kind = testsupport::RecordingPrompter::Kind;

namespace {

class SharedDatabaseUi : public ::testing::Test, public testsupport::ReportingSession {
protected:
    void SetUp() override
    {
        period(2, QDate(2013, 1, 1), QDate(2013, 12, 31));
        operatorRow(2, QStringLiteral("Fundacja Testowa"));
        changeRow(2, QStringLiteral("Wzrost"), money("100"));
        run(QStringLiteral("insert into POZYCZKI (ID_OK,MIKRO_LS,MALE_LS) values (:d0,2,3)"), {qint64(2)});
        run(QStringLiteral("insert into AKT_STR (ID_OK,PA_L) values (:d0,4)"), {qint64(2)});
        dictionary(QStringLiteral("Kapitał własny"), 10, 0, 0);

        session.db.attachTarvo(loan.params());
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setConnectionStep({});
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->setButtonEnabled("bb_edycja", true); // as the connection step leaves it
    }
    void TearDown() override
    {
        window.reset();
        session.db.tarvo.detach();
    }

    void open2013()
    {
        window->combo("cb_odmc")->setCurrentText("01");
        window->combo("cb_odrok")->setCurrentText("2013");
        window->combo("cb_domc")->setCurrentText("12");
        window->combo("cb_dorok")->setCurrentText("2013");
        QTest::mouseClick(window->button("bb_edycja"), Qt::LeftButton);
    }
    // "Zapisz zmiany" stands on the first tab: the user brings it forward, then clicks.
    void clickSave()
    {
        QTabBar* bar = window->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QTest::mouseClick(window->button("bb_zapisw"), Qt::LeftButton);
    }

    fixtures::LoanDb loan;
    std::unique_ptr<ui::MainWindow> window;
};

// The user opens 2013 and edits the fund's name; meanwhile another station imports 2013 again
// (under the same id, at a later time). "Zapisz zmiany" stores nothing and says why; after the
// opening again, the window shows the new import and saves into it.
TEST_F(SharedDatabaseUi, SaveOfAPeriodImportedAgainElsewhereStoresNothingUntilItIsOpenedAgain)
{
    open2013();
    ASSERT_EQ(prompter.shownOf(Kind::Information).size(), 1u);
    QLineEdit* name = window->widget<QLineEdit>("e_nazwa_inst");
    name->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(name, Qt::Key_End);
    // Key by key with the character as its text: Polish letters have no key code of their own.
    for (const QChar ch : QStringLiteral(" Śląska"))
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_EQ(name->text(), QStringLiteral("Fundacja Testowa Śląska"));

    for (const char* sql : {"delete from POZYCZKI where ID_OK = 2", "delete from AKT_STR where ID_OK = 2",
                            "delete from DANE_INST where ID_OK = 2", "delete from DANE_KAP where ID_OK = 2",
                            "delete from OKRES where ID_OK = 2",
                            "insert into OKRES (ID_OK,ODK,DOK,DATAW,WPROWADZIL) values "
                            "(2,'2013-01-01','2013-12-31','2030-01-02 10:00:00',1)",
                            "insert into POZYCZKI (ID_OK,MIKRO_LS,MALE_LS) values (2,9,9)",
                            "insert into AKT_STR (ID_OK,PA_L) values (2,9)",
                            "insert into DANE_INST (ID_OK,NAZWA) values (2,'Fundacja po imporcie')"})
        exec(sql);
    prompter.clear();

    clickSave();
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Error);
    EXPECT_EQ(prompter.shown()[0].text,
              period::replacedText(core::Period::ofDays(QDate(2013, 1, 1), QDate(2013, 12, 31))) + QStringLiteral("\r")
                  + period::kNothingSavedText);
    EXPECT_EQ(text("select NAZWA from DANE_INST"), QStringLiteral("Fundacja po imporcie"));
    EXPECT_EQ(text("select MIKRO_LS || '|' || PA_L from POZYCZKI p join AKT_STR a on a.ID_OK = p.ID_OK"), "9|9");

    open2013();
    EXPECT_EQ(name->text(), QStringLiteral("Fundacja po imporcie"));
    prompter.clear();
    clickSave();
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, period::kSavedText);
}

// "Wczytanie słownika składników" with a large file: the window keeps serving its events while the
// file is read and stored (its progress bar moves, every action is disabled), and "Nowy słownik
// zaczytany prawidłowo" comes once the dictionary is stored.
TEST_F(SharedDatabaseUi, DictionaryLoadRunsBesideTheWindowAndTellsOnceStored)
{
    const int records = 60000;
    QByteArray file;
    for (int r = 0; r < records; ++r)
        file += "Sk\xB3"
                "adnik "
                + QByteArray::number(r) + "\r\n" + QByteArray::number(r + 1) + "\r\n" + (r == 0 ? "0" : "1")
                + "\r\n1\r\n";
    const QString path = dirFilePath(QStringLiteral("Slownik.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }

    // What the window shows while the load runs, seen from its own event loop.
    std::set<int> progressSeen;
    int busyTicks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!window->isBusy())
            return;
        ++busyTicks;
        progressSeen.insert(window->progressBar()->value());
        EXPECT_FALSE(window->button("bb_edycja")->isEnabled());
    });
    watch.start(5);

    prompter.setAnswers({true});
    uitest::typeFileName(path);
    window->findChild<QAction*>("Wczyt")->trigger();
    watch.stop();

    ASSERT_EQ(prompter.shown().size(), 3u);
    EXPECT_EQ(prompter.shown()[2].kind, Kind::Information);
    EXPECT_EQ(prompter.shown()[2].text, QStringLiteral("Nowy słownik zaczytany prawidłowo"));
    EXPECT_EQ(scalar("select count(*) from SLOWNIKI"), records);
    EXPECT_EQ(text("select NAZWA from SLOWNIKI where KOD = 2"), QStringLiteral("Składnik 1"));
    EXPECT_GT(busyTicks, 3) << "the window served no events while the file was loaded";
    EXPECT_GT(std::count_if(progressSeen.begin(), progressSeen.end(), [](int v) { return v > 0 && v < 100; }), 0);
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->button("bb_edycja")->isEnabled());
}

} // namespace
