// The real programs as processes, for the tests of how they end: a program folder with TR.ini and
// databases made by tarvors-cli (another process: the embedded engine of this one would keep the
// files locked), and the window driven through its test control (TARVORS_TEST_CONTROL: commands
// on stdin, events on stdout). Every wait serves this thread's events, so servers that the test
// runs here (HTTP, a silent database host) keep working meanwhile.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>

namespace programtest {

// Serves events until `done` or `ms` passed; true when done.
inline bool serveUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

class ProgramHome {
public:
    ProgramHome() { EXPECT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // An empty reporting database (loan-accounting one too when asked: any database serves the
    // start, which only attaches to it).
    void makeDatabases(bool loanToo = true)
    {
        for (const QString& f : loanToo ? QStringList{ksu(), loan()} : QStringList{ksu()})
            ASSERT_EQ(QProcess::execute(QStringLiteral(TARVORS_CLI_BINARY), {QStringLiteral("init"), f}), 0);
    }
    QString ksu() const { return file(QStringLiteral("baza.fdb")); }
    QString loan() const { return file(QStringLiteral("fundacja.fdb")); }

    // TR.ini: the two databases as local files (empty Host); a "Key=value" of `lines` replaces
    // the key's default or comes in addition.
    void writeIni(const QStringList& lines = {}, const QString& loanPath = {})
    {
        QStringList all = {QStringLiteral("Host="), QStringLiteral("Path_ksu=") + ksu(),
                           QStringLiteral("Path=") + (loanPath.isEmpty() ? loan() : loanPath),
                           QStringLiteral("user=SYSDBA")};
        for (const QString& line : lines) {
            const QString key = line.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
            all.erase(std::remove_if(all.begin(), all.end(), [&](const QString& l) { return l.startsWith(key); }),
                      all.end());
            all += line;
        }
        QFile ini(file(QStringLiteral("TR.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            (QStringLiteral("[Settings]\r\n") + all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }

private:
    QTemporaryDir dir_;
};

// A loan-accounting database with enough contracts that an import runs for about a second here:
// generated once, by another process.
inline QString generatedLoanDatabase()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("generowana.fdb"));
        const int rc = QProcess::execute(
            QStringLiteral(TARVORS_BENCH_BINARY),
            {QStringLiteral("generate"), QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--contracts"),
             QStringLiteral("2000"), QStringLiteral("--first-year"), QStringLiteral("2012"), QStringLiteral("--years"),
             QStringLiteral("2"), QStringLiteral("--quiet"), QStringLiteral("--out"), file});
        return rc == 0 ? file : QString();
    }();
    return path;
}

inline bool importDocumentWritten(const ProgramHome& home)
{
    return !QDir(home.file(QStringLiteral("Eksport"))).entryList({QStringLiteral("IMP_*")}, QDir::Files).isEmpty();
}

// tarvors-cli on the folder's settings, to its end; its exit code (-1: did not end in time).
inline int runCli(const ProgramHome& home, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVORS_HOME"), home.path());
    cli.setProcessEnvironment(env);
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(TARVORS_CLI_BINARY), args);
    if (!cli.waitForFinished(15000))
        return -1;
    if (out)
        *out = cli.readAll();
    return cli.exitCode();
}

// Nothing of an interrupted import of 2013 stayed: the period is not there to open.
inline void expectYearNotImported(const ProgramHome& home)
{
    QByteArray out;
    EXPECT_EQ(runCli(home, {QStringLiteral("show"), QStringLiteral("01/2013"), QStringLiteral("12/2013")}, &out), 1);
    EXPECT_TRUE(QString::fromUtf8(out).contains(QStringLiteral("nie został jeszcze zaimportowany"))) << out.constData();
}

class Program {
public:
    Program(const ProgramHome& home, const QString& binary, const QStringList& args = {}, const QStringList& env = {})
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TARVORS_HOME"), home.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("TARVORS_TEST_CONTROL"), QStringLiteral("1"));
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        process_.setProcessEnvironment(e);
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { out_ += process_.readAllStandardOutput(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { err_ += process_.readAllStandardError(); });
        process_.start(binary, args);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~Program()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    // Waits for an event line of the window that starts with `prefix`.
    bool waitForLine(const QByteArray& prefix, int ms = 10000)
    {
        return serveUntil([&] { return hasLine(prefix); }, ms);
    }
    bool hasLine(const QByteArray& prefix, qsizetype from = 0) const
    {
        for (const QByteArray& line : out_.mid(from).split('\n'))
            if (line.startsWith(prefix))
                return true;
        return false;
    }
    void command(const QByteArray& line) { process_.write(line + '\n'); }
    void signal(int signo) { ::kill(pid_t(process_.processId()), signo); }
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Waits up to `ms` for the end; true when it ended (by itself, not killed by the test).
    bool waitForEnd(int ms)
    {
        return serveUntil([&] { return !running(); }, ms);
    }
    int exitCode() const { return process_.exitCode(); }
    // True when the process has the file open (on Linux, from /proc): a database attached by the
    // embedded engine, for example.
    bool hasOpen(const QString& file) const
    {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(process_.processId());
        // Every kind: a descriptor of a database file is a link to a regular file.
        for (const QFileInfo& fd :
             QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget() == QFileInfo(file).absoluteFilePath())
                return true;
        return false;
    }
    bool crashed() const { return process_.exitStatus() == QProcess::CrashExit; }
    const QByteArray& out() const { return out_; }
    const QByteArray& err() const { return err_; }

private:
    QProcess process_;
    QByteArray out_;
    QByteArray err_;
};

} // namespace programtest
