// The real connection step started by the window's first showing, on embedded databases: the
// caption dots, the buttons and the error boxes for the three outcomes.
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "support/TempDb.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"

namespace {

struct RealStepCase {
    const char* name;
    bool reportingExists;
    bool loanAccountingExists;
    const char* caption;
    bool zdane;
    bool edycja;
    int errorBoxes;
};

class RealConnectionStep : public ::testing::TestWithParam<RealStepCase> {};

TEST_P(RealConnectionStep, WindowShowsTheOutcome)
{
    const RealStepCase c = GetParam();
    qputenv("TARVORS_DEPLOY_CONF", "/nonexistent/deployment.conf");
    qputenv("ISC_USER", "SYSDBA");
    testsupport::TempDir home;
    const QString ksuPath = home.filePath("baza.fdb");
    std::unique_ptr<testsupport::TempDb> tarvo;
    QString tarvoPath = home.filePath("missing-fundacja.fdb");
    if (c.reportingExists) {
        fb::ConnectParams p;
        p.user = "SYSDBA";
        p.path = ksuPath;
        data::createReportingDatabase(p);
    }
    if (c.loanAccountingExists) {
        tarvo = std::make_unique<testsupport::TempDb>("fundacja.fdb");
        tarvo->db().detach();
        tarvoPath = tarvo->path();
    }
    {
        QFile ini(home.filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\n")
                      .arg(c.reportingExists ? ksuPath : home.filePath("missing-baza.fdb"), tarvoPath)
                      .toUtf8());
    }

    uitest::ScriptedPrompter prompter;
    {
        data::Session session;
        session.folders = data::ProgramFolders::portableIn(home.path());
        ui::MainWindow window(session, &prompter);
        QSignalSpy done(&window, &ui::MainWindow::connectionStepFinished);
        window.show();
        EXPECT_FALSE(window.button("bb_zdane")->isEnabled()) << "disabled until the step decided";
        EXPECT_TRUE(window.button("bb_wyjscie")->isEnabled());
        ASSERT_TRUE(done.wait(30000));

        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(window.button("bb_zdane")->isEnabled(), c.zdane);
        EXPECT_EQ(window.button("bb_edycja")->isEnabled(), c.edycja);
        const auto boxes = prompter.boxes();
        ASSERT_EQ(int(boxes.size()), c.errorBoxes);
        for (const auto& b : boxes) {
            EXPECT_EQ(b.kind, "error");
            EXPECT_EQ(b.caption, "Błąd serwera");
            EXPECT_TRUE(b.text.startsWith("Błąd bazy danych programu TarvoRS \rBłąd serwera :"))
                << b.text.toStdString();
        }
        if (c.reportingExists) {
            fb::Query q(session.db.reporting(), "select count(*) from LOGOWANIE");
            q.execute();
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.text(0), "1") << "the start is recorded";
        }
        session.db.disconnectAll();
    }
    if (c.reportingExists) {
        fb::Database db;
        fb::ConnectParams p;
        p.user = "SYSDBA";
        p.path = ksuPath;
        db.attach(p);
        db.drop();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Outcomes, RealConnectionStep, ::testing::Values(
    RealStepCase{"BothOpen", true, true, "Opis Struktur danych..", true, true, 0},
    RealStepCase{"LoanAccountingMissing", true, false, "Opis Struktur danych.", false, true, 1},
    RealStepCase{"BothMissing", false, false, "Opis Struktur danych", false, false, 2}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

} // namespace
