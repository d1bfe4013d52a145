// The program as a process: SIGTERM and SIGINT end it in every state, promptly, with exit code 0
// and without a message box after the signal.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <functional>
#include <memory>

#include "online/HttpTestServer.h"
#include "ui/ProgramProcess.h"

namespace {

using programtest::generatedLoanDatabase;
using programtest::importDocumentWritten;
using programtest::Program;
using programtest::ProgramHome;
using programtest::serveUntil;
using testsupport::HttpTestServer;

// A database host that accepts connections and never answers: an attach to it waits for the
// client library's connect timeout (minutes).
class SilentHost {
public:
    SilentHost()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                held_.emplace_back(s);
        });
    }
    // Firebird's "host/port" form.
    QString host() const { return QStringLiteral("127.0.0.1/%1").arg(server_.serverPort()); }
    bool contacted() const { return !held_.empty(); }

private:
    QTcpServer server_;
    std::vector<std::unique_ptr<QTcpSocket>> held_;
};

struct Scene {
    ProgramHome home;
    HttpTestServer http;
    SilentHost silentHost;
};

struct StateCase {
    const char* name;
    int signo;
    int boundMs; // from the signal to the end
    std::function<void(Scene&)> prepare; // the folder and the servers
    std::function<void(Scene&, Program&)> reach; // the running program into the state
    std::function<void(Scene&)> after = [](Scene&) {}; // what must hold once it ended
};

void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << c.name;
}

void idleWindow(Scene& s)
{
    s.home.makeDatabases();
    s.home.writeIni();
}

void stepFinished(Scene&, Program& p)
{
    ASSERT_TRUE(p.waitForLine("step-finished")) << p.out().constData();
}

void closeQuestionOpen(Scene& s, Program& p)
{
    stepFinished(s, p);
    p.command("click bb_wyjscie");
    ASSERT_TRUE(p.waitForLine("shown Zamykanie")) << p.out().constData();
}

void stuckConnectionStep(Scene& s)
{
    s.home.writeIni({QStringLiteral("Host=") + s.silentHost.host(), QStringLiteral("password=nieznane")});
}

void attachWaiting(Scene& s, Program& p)
{
    ASSERT_TRUE(serveUntil([&] { return s.silentHost.contacted(); }, 10000));
    serveUntil([] { return false; }, 200); // the attach is waiting for its answer
    EXPECT_FALSE(p.hasLine("step-finished"));
}

void stalledUpdateCheck(Scene& s)
{
    s.home.makeDatabases();
    s.http.set("/pliki/test/Wersja.txt", {200, "1.16.6\r\n", {}, HttpTestServer::Mode::StallAfterHeaders, 8});
    s.home.writeIni({QStringLiteral("UpdateUrl=") + s.http.baseUrl()});
}

void downloadStalled(Scene& s, Program& p)
{
    ASSERT_TRUE(serveUntil([&] { return s.http.requested("/pliki/test/Wersja.txt"); }, 10000)) << p.out().constData();
    serveUntil([] { return false; }, 200);
    EXPECT_FALSE(p.hasLine("step-finished"));
}

void importable(Scene& s)
{
    const QString loan = generatedLoanDatabase();
    ASSERT_FALSE(loan.isEmpty()) << "the loan-accounting database was not generated";
    s.home.makeDatabases(false);
    s.home.writeIni({}, loan);
}

void importRunning(Scene& s, Program& p)
{
    stepFinished(s, p);
    for (const char* command : {"set cb_odmc 01", "set cb_odrok 2013", "set cb_domc 12", "set cb_dorok 2013"})
        p.command(command);
    p.command("click bb_zdane");
    ASSERT_TRUE(p.waitForLine("clicked bb_zdane busy=1")) << p.out().constData();
}

void importCutShort(Scene& s)
{
    EXPECT_FALSE(importDocumentWritten(s.home)) << "the import ran to its end";
    programtest::expectYearNotImported(s.home);
}

class ProgramSignalTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(ProgramSignalTest, EndsTheWindowPromptlyWithoutAMessage)
{
    const StateCase& c = GetParam();
    Scene scene;
    ASSERT_NO_FATAL_FAILURE(c.prepare(scene));
    Program program(scene.home, QStringLiteral(TARVORS_GUI_BINARY));
    ASSERT_NO_FATAL_FAILURE(c.reach(scene, program));
    ASSERT_TRUE(program.running()) << "the program ended by itself";

    const qsizetype seen = program.out().size();
    QElapsedTimer t;
    t.start();
    program.signal(c.signo);
    const bool ended = program.waitForEnd(c.boundMs);
    const qint64 ms = t.elapsed();

    ASSERT_TRUE(ended) << "still running " << c.boundMs << " ms after the signal";
    EXPECT_FALSE(program.crashed());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(program.hasLine("shown ", seen)) << "a box after the signal:\n" << program.out().mid(seen).constData();
    c.after(scene);
    RecordProperty("ms_to_end", int(ms));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(States, ProgramSignalTest, ::testing::Values(
    StateCase{"idleWindow", SIGTERM, 1500, idleWindow, stepFinished},
    StateCase{"idleWindowInterrupted", SIGINT, 1500, idleWindow, stepFinished},
    StateCase{"closeQuestionOpen", SIGTERM, 1500, idleWindow, closeQuestionOpen},
    // The worker cannot be joined while its attach waits: the program ends without it.
    StateCase{"connectionStepWaitingForTheServer", SIGTERM, 4000, stuckConnectionStep, attachWaiting},
    StateCase{"updateCheckDownloading", SIGTERM, 1500, stalledUpdateCheck, downloadStalled},
    StateCase{"importRunning", SIGTERM, 3000, importable, importRunning, importCutShort},
    StateCase{"importRunningInterrupted", SIGINT, 3000, importable, importRunning, importCutShort}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

} // namespace
