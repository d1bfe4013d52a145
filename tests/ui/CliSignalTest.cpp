// tarvors-cli as a process: SIGTERM and SIGINT stop a running import promptly, with a message and
// exit code 128 + the signal; nothing of it stays and the next import runs.
#include <gtest/gtest.h>

#include <csignal>

#include "ui/ProgramProcess.h"

namespace {

using programtest::generatedLoanDatabase;
using programtest::importDocumentWritten;
using programtest::Program;
using programtest::ProgramHome;
using programtest::serveUntil;

struct CliCase {
    const char* name;
    int signo;
    const char* signalName;
};

class CliSignalTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliSignalTest, ImportStopsPromptlyWithAMessage)
{
    const CliCase& c = GetParam();
    const QString loan = generatedLoanDatabase();
    ASSERT_FALSE(loan.isEmpty()) << "the loan-accounting database was not generated";
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.makeDatabases(false));
    ASSERT_NO_FATAL_FAILURE(home.writeIni({}, loan));
    const QStringList import = {QStringLiteral("import"), QStringLiteral("01/2013"), QStringLiteral("12/2013")};
    {
        Program cli(home, QStringLiteral(TARVORS_CLI_BINARY), import);
        // The loan-accounting database is open: the import is running. (No progress line to
        // watch: stderr is a pipe here.)
        ASSERT_TRUE(serveUntil([&] { return cli.hasOpen(loan) || !cli.running(); }, 10000));
        ASSERT_TRUE(cli.running()) << cli.err().constData();

        cli.signal(c.signo);
        ASSERT_TRUE(cli.waitForEnd(3000)) << "still running 3 s after the signal";
        EXPECT_FALSE(cli.crashed());
        EXPECT_EQ(cli.exitCode(), 128 + c.signo);
        const QString err = QString::fromUtf8(cli.err());
        EXPECT_TRUE(err.contains(QStringLiteral("tarvors-cli import: przerwano (%1)").arg(QLatin1String(c.signalName))))
            << err.toStdString();
        EXPECT_FALSE(cli.out().contains("zaimportowane")) << cli.out().constData();
        EXPECT_FALSE(importDocumentWritten(home));
    }
    // Nothing half-done stayed and nothing is left locked: the next import is a new one and runs
    // to its end.
    programtest::expectYearNotImported(home);
    QByteArray out;
    EXPECT_EQ(programtest::runCli(home, import, &out), 0) << out.constData();
    EXPECT_TRUE(out.contains("Dane zaimportowane")) << out.constData();
    EXPECT_TRUE(importDocumentWritten(home));
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest,
                         ::testing::Values(CliCase{"term", SIGTERM, "SIGTERM"}, CliCase{"interrupt", SIGINT, "SIGINT"}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
