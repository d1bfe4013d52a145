// The program as a process against an update server that stalls: closing the window ends the
// check and the program at once, and the time limit ends the check with the usual warning while
// the program goes on.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "online/HttpTestServer.h"
#include "ui/ProgramProcess.h"

namespace {

using programtest::Program;
using programtest::ProgramHome;
using programtest::serveUntil;
using testsupport::HttpTestServer;

struct StalledServerFixture {
    ProgramHome home;
    HttpTestServer http;

    StalledServerFixture()
    {
        home.makeDatabases();
        http.set("/pliki/test/Wersja.txt", {200, "1.16.6\r\n", {}, HttpTestServer::Mode::StallAfterHeaders, 8});
        home.writeIni({QStringLiteral("UpdateUrl=") + http.baseUrl()});
    }
    void waitForTheStall(Program& p)
    {
        ASSERT_TRUE(serveUntil([&] { return http.requested("/pliki/test/Wersja.txt"); }, 10000)) << p.out().constData();
    }
};

struct CloseCase {
    const char* name;
    const char* command; // what the user clicks to leave
};

class ProgramCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(ProgramCloseTest, ClosingDuringTheUpdateCheckEndsTheProgramAtOnce)
{
    StalledServerFixture f;
    Program program(f.home, QStringLiteral(TARVORS_GUI_BINARY));
    ASSERT_NO_FATAL_FAILURE(f.waitForTheStall(program));
    program.command(GetParam().command);
    ASSERT_TRUE(program.waitForLine("shown Zamykanie")) << program.out().constData();

    const qsizetype seen = program.out().size();
    QElapsedTimer t;
    t.start();
    program.command("answer yes");
    ASSERT_TRUE(program.waitForEnd(2000)) << "still running 2 s after the close was accepted";
    EXPECT_FALSE(program.crashed());
    EXPECT_EQ(program.exitCode(), 0);
    // Aborted, not left hanging: and nothing said about it afterwards.
    EXPECT_EQ(f.http.closedConnections(), 1);
    EXPECT_FALSE(program.hasLine("shown ", seen)) << program.out().mid(seen).constData();
    RecordProperty("ms_to_end", int(t.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramCloseTest,
                         ::testing::Values(CloseCase{"exitButton", "click bb_wyjscie"},
                                           CloseCase{"menuItem", "click Zamknicieprogramu1"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ProgramUpdateLimitTest, StalledCheckEndsWithTheWarningWhileTheProgramGoesOn)
{
    StalledServerFixture f;
    Program program(f.home, QStringLiteral(TARVORS_GUI_BINARY), {}, {QStringLiteral("TARVORS_UPDATE_TIMEOUT_MS=300")});
    ASSERT_NO_FATAL_FAILURE(f.waitForTheStall(program));
    ASSERT_TRUE(program.waitForLine("shown Brak połączenia z internetem", 5000)) << program.out().constData();
    EXPECT_TRUE(program.running());
    EXPECT_FALSE(program.hasLine("step-finished")); // the worker waits for the box to be closed
    program.command("answer ok");
    ASSERT_TRUE(program.waitForLine("step-finished", 5000)) << program.out().constData();
    EXPECT_TRUE(program.running());
}

} // namespace
