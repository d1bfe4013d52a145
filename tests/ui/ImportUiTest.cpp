// "Zaimportuj dane" from the window on real databases: the window ends in edit mode showing the
// imported figures, or, for a refused period, stays as it was.
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "data/Schema.h"
#include "fixtures/LoanDb.h"
#include "support/TempDb.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"

namespace {

class ImportFromWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        fb::ConnectParams ksu;
        ksu.user = "SYSDBA";
        ksu.path = dir.filePath("baza.fdb");
        data::createReportingDatabase(ksu);
        session.db.attachKsu(ksu);
        loan.addContract({});
        fixtures::ContractSpec second;
        second.amount = core::Money::fromInt(45000);
        second.payoutDate = QDate(2013, 3, 10);
        loan.addContract(second);
        session.db.attachTarvo(loan.params());
        session.folders = data::ProgramFolders::portableIn(dir.path());
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setReportViewer([this](const core::Document&, bool) { ++reportsShown; });
        window->setConnectionStep(
            [](data::Session&, ui::ConnectionWindow& w, core::Prompter&) { w.applyConnectionButtons(false, false); });
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->connectionStepDone(); }));
    }
    void TearDown() override
    {
        window.reset();
        try {
            session.db.ksu.drop();
        } catch (...) {
        }
        session.db.disconnectAll();
    }
    void pickPeriod(const char* odmc, const char* odrok, const char* domc, const char* dorok)
    {
        window->combo("cb_odmc")->setEditText(odmc);
        window->combo("cb_odrok")->setEditText(odrok);
        window->combo("cb_domc")->setEditText(domc);
        window->combo("cb_dorok")->setEditText(dorok);
    }

    testsupport::TempDir dir;
    fixtures::LoanDb loan;
    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<ui::MainWindow> window;
    int reportsShown = 0;
};

TEST_F(ImportFromWindow, CompletedRunLeavesTheWindowInEditModeWithTheFigures)
{
    pickPeriod("01", "2013", "12", "2013");
    window->button("bb_zdane")->click();

    EXPECT_TRUE(window->shown().period.loaded);
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(window->progressBar()->value(), 100);
    for (const char* on : {"bb_zapis", "bb_druk", "bb_zapisw", "bb_Dzrod", "bb_Uzrod", "bb_zdane", "bb_edycja"})
        EXPECT_TRUE(window->button(on)->isEnabled()) << on;
    for (const char* off : {"bb_dskl", "bb_uskl"})
        EXPECT_FALSE(window->button(off)->isEnabled()) << off;
    EXPECT_EQ(window->widget<QLabel>("La_od")->text(), "od 2013-01-01");
    EXPECT_EQ(window->widget<QLabel>("Lkp_do")->text(), "do 2013-12-31");
    EXPECT_FALSE(window->widget<QLabel>("Lp_od")->isHidden());

    // The fields show the working copy the run filled: two loans of the period.
    EXPECT_EQ(window->numeric("Jvl_r")->count(), 2);
    EXPECT_EQ(window->numeric("Jvw_r")->money(), core::Money::fromInt(55000));
    EXPECT_EQ(window->numeric("Jvl_ra")->count(), 2);
    EXPECT_EQ(window->widget<QLabel>("spr_imp")->text(), "0");
    const auto texts = prompter.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.back().startsWith("Dane zaimportowane pomyślnie\rPlik z importem zapisany w "))
        << texts.back().toStdString();
}

TEST_F(ImportFromWindow, RefusedPeriodLeavesTheWindowOutsideEditMode)
{
    pickPeriod("05", "2013", "03", "2013");
    window->button("bb_zdane")->click();
    EXPECT_EQ(prompter.boxes(),
              (std::vector<uitest::Box>{{"warning", "Błędnie podany okres sprawozdawczy !", "Błąd!"}}));
    EXPECT_FALSE(window->shown().period.loaded);
    EXPECT_FALSE(window->isBusy());
    EXPECT_FALSE(window->button("bb_zapis")->isEnabled());
    EXPECT_TRUE(window->button("bb_zdane")->isEnabled()) << "states restored after the run";
    EXPECT_TRUE(window->widget<QLabel>("Ld_od")->isHidden());
}

TEST_F(ImportFromWindow, DatabaseErrorIsShownAndTheWindowIsUsableAgain)
{
    pickPeriod("01", "2013", "12", "2013");
    // A reporting database that has lost a table the run writes.
    session.db.reporting().commit();
    session.db.ksu.executeImmediate("drop table ZASADY");
    session.db.reporting().start();
    window->button("bb_zdane")->click();
    const auto boxes = prompter.boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().kind, "error");
    EXPECT_EQ(boxes.back().caption, "Prog 1.16.5");
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->button("bb_zdane")->isEnabled());
    EXPECT_FALSE(window->shown().period.loaded);
}

// The report file cannot be renamed into its place, the only step after the commit: the window
// warns that the period is stored and the file is not, and how to write it, and holds the stored
// period open. The rename fails through tests/support/FaultShim.cpp, put in front of the C library
// of this test run again as a process of its own.
TEST_F(ImportFromWindow, ReportFileNotRenamedIsToldWithThePeriodStored)
{
    const QString self = QStringLiteral("ImportFromWindow.ReportFileNotRenamedIsToldWithThePeriodStored");
    if (qEnvironmentVariableIsEmpty("TARVORS_FAULT_SHIM")) {
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TARVORS_FAULT_SHIM_LIB));
        env.insert(QStringLiteral("TARVORS_FAULT_SHIM"), QStringLiteral("rename:EACCES"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + self});
        ASSERT_TRUE(run.waitForFinished(120000));
        const QString out = QString::fromUtf8(run.readAll());
        EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return;
    }
    pickPeriod("01", "2013", "12", "2013");
    window->button("bb_zdane")->click();

    const auto boxes = prompter.boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().kind, "warning");
    EXPECT_EQ(boxes.back().caption, "Plik z importem");
    const QString pdf = QDir::toNativeSeparators(dir.filePath("Eksport/IMP_2013-01-01_2013-12-31.pdf"));
    EXPECT_TRUE(boxes.back().text.startsWith("Dane zaimportowane pomyślnie\rOkres jest zapisany w bazie danych, ale "
                                             "pliku z importem nie zapisano.\rNie można zapisać pliku "
                                             + pdf))
        << boxes.back().text.toStdString();
    EXPECT_TRUE(boxes.back().text.contains("tarvors-cli import 01/2013 12/2013 --overwrite"))
        << boxes.back().text.toStdString();
    EXPECT_TRUE(window->shown().period.loaded);
    EXPECT_TRUE(window->button("bb_zapisw")->isEnabled());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(QDir(dir.filePath("Eksport")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    fb::Query stored(session.db.reporting(), "select count(*) from OKRES where ODK = '2013-01-01'");
    stored.execute();
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.integer(0), 1);
}

} // namespace
