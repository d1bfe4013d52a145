// The program as a process: a termination signal ends it instead of leaving it on dead connections.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>


namespace {

TEST(ProgramSignal, TerminationSignalEndsTheRunningProgram)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Made by another process: the embedded engine of this one would keep the files locked.
    const QString ksu = home.filePath(QStringLiteral("baza.fdb"));
    // Any database serves as the loan-accounting one here: the start only attaches to it.
    const QString loan = home.filePath(QStringLiteral("fundacja.fdb"));
    for (const QString& file : {ksu, loan})
        ASSERT_EQ(QProcess::execute(QStringLiteral(TARVORS_CLI_BINARY), {QStringLiteral("init"), file}), 0);
    QFile ini(home.filePath(QStringLiteral("TR.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Settings]\r\nHost=\r\nPath_ksu=%1\r\nPath=%2\r\nuser=SYSDBA\r\n").arg(ksu, loan).toUtf8());
    ini.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVORS_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARVORS_GUI_BINARY), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Let the window come up and the connection step finish (a signal during it is not covered).
    program.waitForFinished(10000);
    ASSERT_EQ(program.state(), QProcess::Running) << "the program ended by itself";

    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(15000);
    if (!ended) {
        program.kill();
        program.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "the program kept running after SIGTERM";
}

} // namespace
