// The contracts behind a figure and the import's error rows, in windows of their own opened from
// the main window on a period imported with its register: found by object name, their rows,
// sums and sorting, the note when a figure was edited, CSV and XLSX files read back, and a period
// without a register. Screenshots go to screenshots/ to be looked at.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "import/ImportTestEnv.h"
#include "support/HostileTexts.h"
#include "ui/ContractListWindow.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"

using fixtures::ContractSpec;

namespace {

using uitest::column;
using uitest::columnOf;
using uitest::typeFileName;
using uitest::whenModal;

const QString kShots = QStringLiteral(TARVORS_BINARY_DIR "/screenshots");

class ContractLists : public ::testing::Test, public importtest::Env {
protected:
    void SetUp() override
    {
        // 1: no purpose; 2: no PKD code, the largest; 3 and 4: classified everywhere; 4 paid out
        // in two tranches, the second in 2013 only (summed, not counted).
        ContractSpec noPurpose;
        noPurpose.id = 1;
        noPurpose.purpose = std::nullopt;
        noPurpose.firmName = QStringLiteral("Piekarnia Nowak");
        noPurpose.amount = core::Money::fromInt(12000);
        loan.addContract(noPurpose);
        ContractSpec noPkd;
        noPkd.id = 2;
        noPkd.pkd = {};
        noPkd.firmName = QStringLiteral("Warsztat Lis");
        noPkd.amount = core::Money::fromInt(25000);
        loan.addContract(noPkd);
        ContractSpec fine;
        fine.id = 3;
        fine.firmName = QStringLiteral("Sklep Łąka");
        fine.amount = core::Money::fromInt(8000);
        loan.addContract(fine);
        prompter.setDefaultAnswer(true);
        import::runImport(s, shown, core::Period::fromMonths(1, 2013, 12, 2013), services());

        window = std::make_unique<ui::MainWindow>(s, &prompter);
        window->setConnectionStep({});
        window->show();
        window->setButtonEnabled("bb_edycja", true);
        open();
        prompter.clear();
        QDir().mkpath(kShots);
    }
    void TearDown() override
    {
        window.reset();
        s.db.tarvo.detach();
    }

    void open()
    {
        window->combo("cb_odmc")->setCurrentText("01");
        window->combo("cb_odrok")->setCurrentText("2013");
        window->combo("cb_domc")->setCurrentText("12");
        window->combo("cb_dorok")->setCurrentText("2013");
        window->button("bb_edycja")->click();
    }

    void doubleClick(const char* field) { QTest::mouseDClick(window->numeric(field), Qt::LeftButton); }

    ui::ContractListWindow* list(const char* name) { return window->findChild<ui::ContractListWindow*>(name); }

    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(ContractLists, DoubleClickListsTheContractsBehindACountWithTheirSum)
{
    doubleClick("Jvl_obr");
    ui::ContractListWindow* w = list("UmowyPola");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    QTableWidget* t = w->findChild<QTableWidget*>("tw_umowy");
    ASSERT_TRUE(t);
    EXPECT_EQ(column(t, 0), QStringList({"2", "3"}));
    EXPECT_EQ(t->rowCount(), window->numeric("Jvl_obr")->count());
    const int amount = columnOf(t, "Kwota (Jvw_obr)");
    ASSERT_GE(amount, 0);
    EXPECT_EQ(column(t, amount),
              QStringList({core::moneyText(core::Money::fromInt(25000)), core::moneyText(core::Money::fromInt(8000))}));
    const QString summary = w->findChild<QLabel*>("l_suma")->text();
    EXPECT_TRUE(summary.contains("Na liście: 2 umowy")) << summary.toStdString();
    EXPECT_TRUE(summary.contains(core::moneyText(*window->numeric("Jvw_obr")->money()))) << summary.toStdString();
    EXPECT_TRUE(w->findChild<QLabel*>("l_rozbieznosc")->isHidden());
    EXPECT_TRUE(w->windowTitle().contains(core::fieldLabel("Jvl_obr")));

    // Sorted by the amount as numbers (8 000 before 25 000), then back down.
    t->horizontalHeader()->setSortIndicatorShown(true);
    QTest::mouseClick(t->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(t->horizontalHeader()->sectionViewportPosition(amount) + 5, 5));
    EXPECT_EQ(column(t, 0), QStringList({"3", "2"}));
    QTest::mouseClick(t->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(t->horizontalHeader()->sectionViewportPosition(amount) + 5, 5));
    EXPECT_EQ(column(t, 0), QStringList({"2", "3"}));
    EXPECT_TRUE(w->grab().save(kShots + "/umowy_pola.png"));
}

// Every count and value field of both tabs opens a list whose count or sum is the figure shown.
TEST_F(ContractLists, EveryFigureOpensAListThatAddsUpToIt)
{
    int nonEmpty = 0;
    for (const data::RegisterField& f : data::registerFields()) {
        SCOPED_TRACE(f.name.toStdString());
        window->showContractsBehind(f.name);
        ui::ContractListWindow* w = list("UmowyPola");
        ASSERT_TRUE(w);
        const spreadsheet::Table& t = w->list().table.table;
        core::Money sum;
        for (const spreadsheet::Row& r : t.rows)
            sum += r[2].amount;
        if (f.isCount) {
            EXPECT_EQ(qint64(t.rows.size()), window->numeric(f.name)->countOrZero());
        } else {
            EXPECT_EQ(sum, window->numeric(f.name)->moneyOrZero());
        }
        nonEmpty += t.rows.empty() ? 0 : 1;
        EXPECT_TRUE(w->findChild<QLabel*>("l_rozbieznosc")->isHidden());
    }
    EXPECT_GT(nonEmpty, 20);
}

// Enter on a field as shown opens the list; the Enter that ends typing does not, the next one
// does, and the list then says the figure differs from the register.
TEST_F(ContractLists, EnterOpensTheListAndAnEditedFigureIsNoted)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ui::NumericEdit* bud = window->numeric("l_han");
    bud->setFocus();
    QTest::keyClick(bud, Qt::Key_Return);
    ASSERT_TRUE(list("UmowyPola"));
    EXPECT_EQ(list("UmowyPola")->table()->rowCount(), 2);
    list("UmowyPola")->close();
    QApplication::processEvents();

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    bud->setFocus();
    bud->selectAll();
    QTest::keyClicks(bud, "5");
    QTest::keyClick(bud, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(list("UmowyPola")) << "the Enter that ends typing opens nothing";
    EXPECT_EQ(bud->count(), 5);
    QTest::keyClick(bud, Qt::Key_Return);
    ui::ContractListWindow* w = list("UmowyPola");
    ASSERT_TRUE(w);
    QLabel* warning = w->findChild<QLabel*>("l_rozbieznosc");
    EXPECT_FALSE(warning->isHidden());
    EXPECT_TRUE(warning->text().contains("Pole w oknie pokazuje 5, a rejestr umów daje 2"))
        << warning->text().toStdString();
    EXPECT_EQ(w->table()->rowCount(), 2);
    EXPECT_TRUE(w->grab().save(kShots + "/umowy_pola_zmienione.png"));
}

// The list written as CSV and as XLSX through the file dialog, and read back (the XLSX by
// openpyxl): a header, the contracts, amounts as numbers with two decimals.
TEST_F(ContractLists, SavedAsCsvAndXlsx)
{
    doubleClick("Jvw_10_30");
    ui::ContractListWindow* w = list("UmowyPola");
    ASSERT_TRUE(w);
    const QString csv = QDir(s.folders.exportDir).filePath("lista.csv");
    typeFileName(csv);
    QTest::mouseClick(w->findChild<QPushButton*>("bb_csv"), Qt::LeftButton);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Id umowy,Klient,Kwota (Jvw_10_30)")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("1,Piekarnia Nowak,12000.00,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2,Warsztat Lis,25000.00,")) << lines[2].toStdString();
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_TRUE(prompter.shown().back().text.startsWith("Lista zapisana w pliku "));

    // A name typed without its ending gets it.
    const QString xlsx = QDir(s.folders.exportDir).filePath("lista");
    typeFileName(xlsx);
    QTest::mouseClick(w->findChild<QPushButton*>("bb_xlsx"), Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(xlsx + ".xlsx"));
    QProcess py;
    // Debian's interpreter, which has the python3-openpyxl package.
    py.start("/usr/bin/python3", {"-c",
                                  "import sys, openpyxl\n"
                                  "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                  "for row in ws.iter_rows(max_col=3):\n"
                                  "    print('|'.join(repr(c.value) + ('@' + c.number_format if isinstance(c.value, "
                                  "(int, float)) else '') for c in row))\n",
                                  xlsx + ".xlsx"});
    ASSERT_TRUE(py.waitForFinished(30000));
    const QString out = QString::fromUtf8(py.readAllStandardOutput());
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(out.toStdString(), "'Id umowy'|'Klient'|'Kwota (Jvw_10_30)'\n"
                                 "1@General|'Piekarnia Nowak'|12000@#,##0.00\n"
                                 "2@General|'Warsztat Lis'|25000@#,##0.00\n");
}

// The menu shows the import's error rows again at any time, from the register.
TEST_F(ContractLists, TheErrorReportFromTheMenu)
{
    QAction* item = window->findChild<QAction*>("Raportbledow1");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "&Raport błędów importu");
    item->trigger();
    ui::ContractListWindow* w = list("RaportBledow");
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    QTableWidget* t = w->table();
    EXPECT_EQ(column(t, columnOf(t, "Id umowy")), QStringList({"1", "2"}));
    EXPECT_EQ(column(t, columnOf(t, "Błąd")), QStringList({"Brak przeznaczenia", "Brak numeru PKD"}));
    EXPECT_EQ(w->findChild<QLabel*>("l_suma")->text().left(21), "Błędów: 2 w 2 umowach");
    EXPECT_EQ(w->windowTitle(), "Raport błędów importu");
    EXPECT_TRUE(w->grab().save(kShots + "/raport_bledow.png"));
}

// A period imported before the register existed: a clear message, no window.
TEST_F(ContractLists, APeriodWithoutARegisterSaysSo)
{
    s.db.commitReporting();
    s.db.ksu.executeImmediate("delete from REJESTR_UMOW");
    s.db.ksu.executeImmediate("delete from REJESTR_UMOW_OKRESY");
    doubleClick("Jvl_obr");
    window->findChild<QAction*>("Raportbledow1")->trigger();
    EXPECT_FALSE(list("UmowyPola"));
    EXPECT_FALSE(list("RaportBledow"));
    ASSERT_EQ(prompter.shown().size(), 2u);
    for (const auto& box : prompter.shown())
        EXPECT_TRUE(box.text.startsWith("Okres nie ma rejestru umów")) << box.text.toStdString();
}

// Clients' names that would break a file or run as a formula, saved from the window as CSV and
// XLSX and read back by Python's csv and openpyxl.
TEST_F(ContractLists, HostileClientNamesSavedAsCsvAndXlsx)
{
    const auto& texts = testsupport::hostileTexts();
    {
        fb::Query ins(s.db.reporting(),
                      "insert into REJESTR_UMOW (ID_OK, IDUMOWY, KLIENT, BLEDY) values (:d0, :d1, :d2, 'Brak typu')");
        for (size_t i = 0; i < texts.size(); ++i)
            ins.bindInt(0, shown.period.currentId).bindInt(1, qint64(100 + i)).bindText(2, texts[i].text).execute();
    }
    s.db.commitReporting();
    window->findChild<QAction*>("Raportbledow1")->trigger();
    ui::ContractListWindow* w = list("RaportBledow");
    ASSERT_TRUE(w);
    const QString csv = QDir(s.folders.exportDir).filePath("bledy.csv");
    const QString xlsx = QDir(s.folders.exportDir).filePath("bledy.xlsx");
    typeFileName(csv);
    QTest::mouseClick(w->findChild<QPushButton*>("bb_csv"), Qt::LeftButton);
    typeFileName(xlsx);
    QTest::mouseClick(w->findChild<QPushButton*>("bb_xlsx"), Qt::LeftButton);
    const QJsonObject read = testsupport::readBackWithPython({{"csv", csv}, {"xlsx", xlsx}});
    const QJsonArray csvRows = read.value("csv").toArray();
    const QJsonArray xlsxRows = read.value("xlsx").toArray();
    ASSERT_EQ(csvRows.size(), qsizetype(texts.size()) + 3) << "the header, the hostile rows, the fixture's two";
    ASSERT_EQ(xlsxRows.size(), csvRows.size());
    const int name = columnOf(w->table(), "Nazwa");
    ASSERT_GE(name, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].name);
        EXPECT_EQ(csvRows[qsizetype(i) + 1].toArray()[name].toString(), texts[i].csv);
        EXPECT_EQ(xlsxRows[qsizetype(i) + 1].toArray()[name].toString(), texts[i].xlsx);
    }
}

// A period imported without any loan: its lists are empty, not missing.
TEST_F(ContractLists, APeriodWithoutLoansHasEmptyLists)
{
    window.reset();
    shown.period = {};
    ASSERT_EQ(import::runImport(s, shown, core::Period::fromMonths(1, 2005, 12, 2005), services()).result,
              import::ImportResult::New);
    window = std::make_unique<ui::MainWindow>(s, &prompter);
    window->setConnectionStep({});
    window->show();
    window->setButtonEnabled("bb_edycja", true);
    window->combo("cb_odmc")->setCurrentText("01");
    window->combo("cb_odrok")->setCurrentText("2005");
    window->combo("cb_domc")->setCurrentText("12");
    window->combo("cb_dorok")->setCurrentText("2005");
    window->button("bb_edycja")->click();
    prompter.clear();

    doubleClick("Jvl_obr");
    ui::ContractListWindow* w = list("UmowyPola");
    ASSERT_TRUE(w) << (prompter.shown().empty() ? std::string() : prompter.shown().front().text.toStdString());
    EXPECT_EQ(w->table()->rowCount(), 0);
    EXPECT_TRUE(w->findChild<QLabel*>("l_suma")->text().startsWith("Na liście: 0 umów"))
        << w->findChild<QLabel*>("l_suma")->text().toStdString();
    window->findChild<QAction*>("Raportbledow1")->trigger();
    ui::ContractListWindow* errors = list("RaportBledow");
    ASSERT_TRUE(errors);
    EXPECT_EQ(errors->table()->rowCount(), 0);
    EXPECT_EQ(errors->findChild<QLabel*>("l_suma")->text(), "Import okresu nie znalazł braków danych w umowach.");
    EXPECT_TRUE(prompter.shown().empty());
}

} // namespace
