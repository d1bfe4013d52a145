// "Zaimportuj dane" through a server on localhost that stops answering (a relay in front of it is
// frozen): "Przerwij" gives the window back at once, "Wyjście" can be used again, the server rolls
// the run back; without "Przerwij" the run ends within Timeout_response. Either way, once the
// server answers again the next import works. The times are printed.
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "data/Schema.h"
#include "fixtures/LoanDb.h"
#include "support/FreezingProxy.h"
#include "support/Snapshot.h"
#include "support/TempDb.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"

namespace {

class FrozenServerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto server = testsupport::serverParams();
        if (!server)
            GTEST_SKIP() << "TARVORS_TEST_SERVER_HOST/USER/PASSWORD not set";
        direct = *server;
        direct.path = dir.filePath(QStringLiteral("baza.fdb"));
        data::createReportingDatabase(direct);
        {
            fixtures::LoanDb loan(dir.filePath(QStringLiteral("tarvo.fdb")));
            for (int i = 0; i < 8; ++i) {
                fixtures::ContractSpec c;
                c.amount = core::Money::fromInt(9000 + 1000 * i);
                loan.addContract(c);
            }
        }
        QFile::setPermissions(dir.filePath(QStringLiteral("tarvo.fdb")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        relay = std::make_unique<testsupport::FreezingProxy>(3050);
    }

    // The window on both databases through the relay, with that response limit.
    void openWindow(int responseTimeout)
    {
        fb::ConnectParams ksu = direct;
        ksu.host = QStringLiteral("127.0.0.1/%1").arg(relay->port());
        ksu.responseTimeout = responseTimeout;
        session.db.attachKsu(ksu);
        fb::ConnectParams tarvo = ksu;
        tarvo.path = dir.filePath(QStringLiteral("tarvo.fdb"));
        session.db.attachTarvo(tarvo);
        session.folders = data::ProgramFolders::portableIn(dir.path());
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setReportViewer([](const core::Document&, bool) {});
        window->setConnectionStep(
            [](data::Session&, ui::ConnectionWindow& w, core::Prompter&) { w.applyConnectionButtons(false, false); });
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->connectionStepDone(); }));
        window->combo("cb_odmc")->setEditText("01");
        window->combo("cb_odrok")->setEditText("2013");
        window->combo("cb_domc")->setEditText("06");
        window->combo("cb_dorok")->setEditText("2013");
    }

    void TearDown() override
    {
        window.reset();
        session.db.disconnectAll();
        relay.reset();
    }

    // Every row of every table, read directly from the server.
    QStringList rows() { return testsupport::databaseRows(direct); }

    // Clicks "Zaimportuj dane"; once the bar shows 13 % the relay freezes, and `afterFreeze` runs
    // 200 ms later (from the window's own timer). Returns when the click returns.
    void importFreezingAt13(const std::function<void()>& afterFreeze)
    {
        QTimer tick;
        tick.setInterval(10);
        QElapsedTimer frozenFor;
        bool acted = false;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!frozenFor.isValid() && window->progressBar()->value() >= 13) {
                relay->freeze();
                frozenAt.start();
                frozenFor.start();
            } else if (frozenFor.isValid() && !acted && frozenFor.elapsed() >= 200) {
                acted = true;
                if (afterFreeze)
                    afterFreeze();
            }
        });
        tick.start();
        window->button("bb_zdane")->click();
        tick.stop();
        ASSERT_TRUE(frozenFor.isValid()) << "the run ended before it reached 13 %: "
                                         << prompter.texts().join(QLatin1Char('\n')).toStdString();
    }

    testsupport::TempDir dir;
    fb::ConnectParams direct;
    std::unique_ptr<testsupport::FreezingProxy> relay;
    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<ui::MainWindow> window;
    QElapsedTimer frozenAt;
};

TEST_F(FrozenServerWindow, PrzerwijGivesTheWindowBackAtOnce)
{
    const int responseTimeout = 30;
    openWindow(responseTimeout);
    const QStringList before = rows();

    QElapsedTimer sinceClick;
    importFreezingAt13([&] {
        QPushButton* przerwij = window->button("bb_przerwij");
        ASSERT_TRUE(przerwij->isVisible() && przerwij->isEnabled());
        sinceClick.start();
        QTest::mouseClick(przerwij, Qt::LeftButton);
    });
    ASSERT_TRUE(sinceClick.isValid()) << "Przerwij was not clicked";
    const qint64 ms = sinceClick.elapsed();
    std::cout << "Przerwij on a frozen server: the window was back after " << ms << " ms (Timeout_response "
              << responseTimeout << " s)\n";
    RecordProperty("przerwij_ms", int(ms));
    // Nothing waited for the server: far below the response limit.
    EXPECT_LT(ms, responseTimeout * 1000 / 10);
    EXPECT_EQ(prompter.texts().back(),
              "Import przerwany.\rNic nie zapisano, dane i folder Eksport są takie jak przed importem.");
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->button("bb_wyjscie")->isEnabled());
    EXPECT_TRUE(window->button("bb_zdane")->isEnabled());
    EXPECT_FALSE(window->shown().period.loaded);

    // The server answers again: it rolls the abandoned run back, and the window imports (its
    // connections given up are made again).
    relay->thaw();
    QElapsedTimer settle;
    settle.start();
    QStringList after;
    do {
        after = rows();
    } while (after != before && settle.elapsed() < 10000);
    EXPECT_EQ(after.join('\n').toStdString(), before.join('\n').toStdString());
    window->button("bb_zdane")->click();
    EXPECT_TRUE(window->shown().period.loaded) << prompter.texts().back().toStdString();
    EXPECT_TRUE(prompter.texts().back().startsWith("Dane zaimportowane")) << prompter.texts().back().toStdString();
}

TEST_F(FrozenServerWindow, FrozenServerEndsTheRunWithinTheResponseLimit)
{
    const int responseTimeout = 4;
    openWindow(responseTimeout);
    importFreezingAt13({});
    const qint64 ms = frozenAt.elapsed();
    std::cout << "frozen server, no Przerwij: the window was back after " << ms << " ms (Timeout_response "
              << responseTimeout << " s)\n";
    RecordProperty("frozen_ms", int(ms));
    EXPECT_LT(ms, responseTimeout * 1000 + 2000);
    ASSERT_FALSE(prompter.texts().isEmpty());
    const QString last = prompter.texts().back();
    EXPECT_TRUE(last.contains(QStringLiteral("nie odpowiadał przez 4 s"))) << last.toStdString();
    EXPECT_TRUE(last.contains(QStringLiteral("nic nie zapisano"))) << last.toStdString();
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->button("bb_wyjscie")->isEnabled());

    // The server answers again: the window's connections given up are made again, and the import
    // runs to its end.
    relay->thaw();
    window->button("bb_zdane")->click();
    EXPECT_TRUE(window->shown().period.loaded) << prompter.texts().back().toStdString();
    EXPECT_TRUE(prompter.texts().back().startsWith("Dane zaimportowane")) << prompter.texts().back().toStdString();
}

} // namespace
