// SIGINT and SIGTERM taken over from the client library. A binary of its own: nothing may have
// attached before the take-over, as in the programs.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

#include "fb/Fb.h"
#include "support/TempDb.h"

namespace {

TEST(TerminationSignals, ReachThePipeAndLeaveTheConnectionsAlone)
{
    const int pipe = fb::takeOverTerminationSignals();
    ASSERT_GE(pipe, 0);
    EXPECT_EQ(fb::takeOverTerminationSignals(), pipe);
    // The first real attach comes after the take-over, as the connection step's does.
    testsupport::TempDb file;
    for (int signo : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signo);
        ASSERT_EQ(::raise(signo), 0);
        char byte = 0;
        ASSERT_EQ(::read(pipe, &byte, 1), 1);
        EXPECT_EQ(byte, signo);
        EXPECT_EQ(::read(pipe, &byte, 1), -1); // one byte per signal, and the read end does not block
        // Time enough for the library's shutdown, had its handler run too.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fb::Transaction tr(file.db());
        fb::Query q(tr, QStringLiteral("select 1 from rdb$database"));
        ASSERT_NO_THROW(q.execute());
        EXPECT_TRUE(q.next());
    }
}

// The last resort when the program's own ending is stuck: the process ends with the code the
// deadline gives, some time after the signal.
TEST(TerminationSignalsDeathTest, DeadlineEndsAStuckProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            fb::takeOverTerminationSignals();
            fb::setTerminationDeadline(100, [](int signo) { return 40 + signo; });
            ::raise(SIGTERM);
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1)); // stuck
        },
        ::testing::ExitedWithCode(40 + SIGTERM), "");
}

} // namespace
