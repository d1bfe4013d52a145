// The import from the window on a generated fund: the window keeps answering while it runs (a
// timer measures the longest pause of the event loop), and "Przerwij" stops it leaving every
// table of the reporting database and the Eksport folder as they were.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "support/TempDb.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"
#include "support/Snapshot.h"

namespace {

// One generated fund for the whole binary: 4,000 contracts over 2012-2013, about 180,000 postings.
QString generatedFund()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("fundusz.fdb"));
        const int rc = QProcess::execute(
            QStringLiteral(TARVORS_BENCH_BINARY),
            {QStringLiteral("generate"), QStringLiteral("--seed"), QStringLiteral("11"), QStringLiteral("--contracts"),
             QStringLiteral("4000"), QStringLiteral("--first-year"), QStringLiteral("2012"), QStringLiteral("--years"),
             QStringLiteral("2"), QStringLiteral("--quiet"), QStringLiteral("--out"), file});
        return rc == 0 ? file : QString();
    }();
    return path;
}

class ImportOnGeneratedFund : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString fund = generatedFund();
        ASSERT_FALSE(fund.isEmpty()) << "the fund was not generated";
        ksu.user = "SYSDBA";
        ksu.path = dir.filePath("baza.fdb");
        data::createReportingDatabase(ksu);
        session.db.attachKsu(ksu);
        fb::ConnectParams loan;
        loan.user = "SYSDBA";
        loan.path = fund;
        session.db.attachTarvo(loan);
        session.folders = data::ProgramFolders::portableIn(dir.path());
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setReportViewer([this](const core::Document&, bool) { ++reportsShown; });
        window->setConnectionStep(
            [](data::Session&, ui::ConnectionWindow& w, core::Prompter&) { w.applyConnectionButtons(false, false); });
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->connectionStepDone(); }));
        window->combo("cb_odmc")->setEditText("01");
        window->combo("cb_odrok")->setEditText("2013");
        window->combo("cb_domc")->setEditText("12");
        window->combo("cb_dorok")->setEditText("2013");
    }
    void TearDown() override
    {
        window.reset();
        session.db.disconnectAll();
    }

    // Every row of every table of the reporting database, and every file of the Eksport folder
    // with a digest of its bytes.
    QStringList state()
    {
        return testsupport::databaseRows(ksu) + testsupport::folderEntries(session.folders.exportDir);
    }

    testsupport::TempDir dir;
    fb::ConnectParams ksu;
    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<ui::MainWindow> window;
    int reportsShown = 0;
};

// Ticks every 10 ms while the import runs; the longest gap between two ticks is the longest
// time the window did not answer.
struct PauseMeter {
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    int ticks = 0;
    std::function<void()> onTick;
    PauseMeter()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            ++ticks;
            if (onTick)
                onTick();
        });
        clock.start();
        timer.start();
    }
};

TEST_F(ImportOnGeneratedFund, WindowAnswersThroughoutTheRunAndPrzerwijIsOfferedOnlyMeanwhile)
{
    QPushButton* przerwij = window->button("bb_przerwij");
    ASSERT_NE(przerwij, nullptr);
    EXPECT_FALSE(przerwij->isVisible());

    PauseMeter meter;
    bool offered = false;
    int barSteps = 0;
    int lastBar = window->progressBar()->value();
    meter.onTick = [&] {
        if (!offered && przerwij->isVisible() && przerwij->isEnabled() && window->progressBar()->value() >= 13) {
            offered = true;
            // To be looked at: the window during the run, the bar and Przerwij beside it.
            window->grab().save(QStringLiteral(TARVORS_SCREENSHOT_DIR "/import_running.png"));
            meter.last = meter.clock.elapsed(); // the grab is the test's pause, not the window's
        }
        if (window->progressBar()->value() != lastBar) {
            lastBar = window->progressBar()->value();
            ++barSteps;
        }
    };
    QElapsedTimer run;
    run.start();
    window->button("bb_zdane")->click();
    const qint64 ms = run.elapsed();
    meter.timer.stop();

    ASSERT_TRUE(window->shown().period.loaded) << "the import did not complete";
    EXPECT_EQ(window->progressBar()->value(), 100);
    EXPECT_TRUE(prompter.texts().back().startsWith("Dane zaimportowane")) << prompter.texts().back().toStdString();
    EXPECT_TRUE(offered) << "bb_przerwij was never offered during the run";
    EXPECT_FALSE(przerwij->isVisible());
    EXPECT_GE(barSteps, 3) << "the bar moved while the run worked";
    EXPECT_GT(meter.ticks, 10);
    std::cout << "import " << ms << " ms, " << meter.ticks << " timer ticks, longest pause of the window "
              << meter.longest << " ms\n";
    RecordProperty("longest_pause_ms", int(meter.longest));
    RecordProperty("import_ms", int(ms));
    // Generous: a loaded test machine; a run on the window's thread pauses it for the whole import.
    EXPECT_LT(meter.longest, 1000);

    // Opening the stored period: the window answers as well.
    PauseMeter opening;
    window->button("bb_edycja")->click();
    opening.timer.stop();
    EXPECT_TRUE(window->shown().period.loaded);
    EXPECT_FALSE(window->isBusy());
    std::cout << "period opened, longest pause of the window " << opening.longest << " ms\n";
    RecordProperty("opening_longest_pause_ms", int(opening.longest));
    EXPECT_LT(opening.longest, 1000);
}

TEST_F(ImportOnGeneratedFund, PrzerwijLeavesTheDatabaseAndEksportAsBefore)
{
    // A stored year with its PDF first: the cancelled run would have replaced both.
    window->button("bb_zdane")->click();
    ASSERT_TRUE(window->shown().period.loaded);
    const QStringList before = state();
    ASSERT_FALSE(before.filter(QStringLiteral("IMP_")).isEmpty()) << before.join('\n').toStdString();

    struct Case {
        const char* what;
        int atPercent; // Przerwij clicked once the bar shows at least this
    };
    for (const Case& c :
         {Case{"at the start", 1}, Case{"in the active and lost loans' scan (stopped in the engine)", 10},
          Case{"after the active and lost loans", 40}, Case{"in the statistics", 50}}) {
        SCOPED_TRACE(c.what);
        prompter.answer({true}); // replace the stored period
        PauseMeter meter;
        QPushButton* przerwij = window->button("bb_przerwij");
        bool clicked = false;
        meter.onTick = [&] {
            if (!clicked && przerwij->isVisible() && przerwij->isEnabled()
                && window->progressBar()->value() >= c.atPercent) {
                clicked = true;
                QTest::mouseClick(przerwij, Qt::LeftButton);
            }
        };
        const qsizetype boxesBefore = prompter.texts().size();
        window->button("bb_zdane")->click();
        meter.timer.stop();
        ASSERT_TRUE(clicked);

        const QStringList texts = prompter.texts();
        ASSERT_GT(texts.size(), boxesBefore);
        EXPECT_EQ(texts.back(),
                  "Import przerwany.\rNic nie zapisano, dane i folder Eksport są takie jak przed importem.");
        EXPECT_FALSE(window->isBusy());
        EXPECT_FALSE(przerwij->isVisible());
        EXPECT_TRUE(window->button("bb_zdane")->isEnabled());
        EXPECT_EQ(state(), before);
    }
    // And the window can run it again to its end.
    prompter.answer({true});
    window->button("bb_zdane")->click();
    EXPECT_TRUE(window->shown().period.loaded);
    EXPECT_TRUE(prompter.texts().back().startsWith("Dane przy")) << prompter.texts().back().toStdString();
}

} // namespace
