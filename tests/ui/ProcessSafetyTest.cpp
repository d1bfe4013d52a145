// Both programs as processes: once they have read TR.ini's password a fault leaves no core file
// (unless TARVORS_DUMPABLE=1 asks for one), and without XDG_RUNTIME_DIR they never adopt a
// runtime folder that is a symbolic link or another user's.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/ProgramProcess.h"

namespace {

using programtest::Program;
using programtest::ProgramHome;
using programtest::serveUntil;

// A database host that accepts connections and never answers: the command waits in its attach.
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
    QString host() const { return QStringLiteral("127.0.0.1/%1").arg(server_.serverPort()); }
    bool contacted() const { return !held_.empty(); }

private:
    QTcpServer server_;
    std::vector<std::unique_ptr<QTcpSocket>> held_;
};

// The program started in `dir` (where the system writes a core file, core_pattern "core") with
// core files allowed and kept small (no memory mappings in them): whatever the program does, the
// system decides whether it may be dumped.
class DumpableRun {
public:
    DumpableRun(const ProgramHome& home, const QString& binary, const QStringList& args, const QStringList& env,
                const QString& dir)
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TARVORS_HOME"), home.path());
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("TARVORS_TEST_CONTROL"), QStringLiteral("1"));
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        process_.setProcessEnvironment(e);
        process_.setWorkingDirectory(dir);
        process_.setChildProcessModifier([] {
            const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
            ::setrlimit(RLIMIT_CORE, &unlimited);
            const int fd = ::open("/proc/self/coredump_filter", O_WRONLY);
            if (fd >= 0) {
                (void)!::write(fd, "0", 1);
                ::close(fd);
            }
        });
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { out_ += process_.readAllStandardOutput(); });
        process_.start(binary, args);
        EXPECT_TRUE(process_.waitForStarted(10000));
    }
    ~DumpableRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool waitForLine(const QByteArray& prefix)
    {
        return serveUntil([&] { return out_.contains("\n" + prefix) || out_.startsWith(prefix); }, 10000);
    }
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Crashes it as a fault would (SIGABRT, whose default action dumps core) and waits for the end.
    bool abort()
    {
        ::kill(pid_t(process_.processId()), SIGABRT);
        return serveUntil([&] { return !running(); }, 20000);
    }
    const QByteArray& out() const { return out_; }

private:
    QProcess process_;
    QByteArray out_;
};

QString corePattern()
{
    QFile f(QStringLiteral("/proc/sys/kernel/core_pattern"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

struct DumpCase {
    const char* name;
    bool window;
    bool forSupport; // TARVORS_DUMPABLE=1
};

class SecretsOutOfDumps : public ::testing::TestWithParam<DumpCase> {};

// Killed by a fault after it has read TR.ini's password, the program leaves no core file with
// the password in it; TARVORS_DUMPABLE=1 gives support its core file back.
TEST_P(SecretsOutOfDumps, NoCoreFileOnceThePasswordIsRead)
{
    const DumpCase& c = GetParam();
    if (corePattern() != QLatin1String("core"))
        GTEST_SKIP() << "core files do not go to the working folder here: " << corePattern().toStdString();
    ProgramHome home;
    SilentHost silent;
    QTemporaryDir cwd;
    QStringList env;
    if (c.forSupport)
        env << QStringLiteral("TARVORS_DUMPABLE=1");
    std::unique_ptr<DumpableRun> run;
    if (c.window) {
        ASSERT_NO_FATAL_FAILURE(home.makeDatabases());
        ASSERT_NO_FATAL_FAILURE(home.writeIni({QStringLiteral("password=tajne-haslo")}));
        run = std::make_unique<DumpableRun>(home, QStringLiteral(TARVORS_GUI_BINARY), QStringList{}, env, cwd.path());
        ASSERT_TRUE(run->waitForLine("step-finished")) << run->out().constData();
    } else {
        // The command has read TR.ini and waits for a server that never answers.
        ASSERT_NO_FATAL_FAILURE(
            home.writeIni({QStringLiteral("Host=") + silent.host(), QStringLiteral("password=tajne-haslo")}));
        run = std::make_unique<DumpableRun>(
            home, QStringLiteral(TARVORS_CLI_BINARY),
            QStringList{QStringLiteral("show"), QStringLiteral("01/2013"), QStringLiteral("12/2013")}, env, cwd.path());
        ASSERT_TRUE(serveUntil([&] { return silent.contacted(); }, 10000));
    }
    ASSERT_TRUE(run->running());
    ASSERT_TRUE(run->abort());
    const QStringList cores = QDir(cwd.path()).entryList({QStringLiteral("core*")}, QDir::Files);
    EXPECT_EQ(!cores.isEmpty(), c.forSupport) << cores.join(' ').toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Programs, SecretsOutOfDumps, ::testing::Values(
    DumpCase{"window", true, false},
    DumpCase{"windowForSupport", true, true},
    DumpCase{"cli", false, false},
    DumpCase{"cliForSupport", false, true}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

struct RuntimeCase {
    const char* name;
    bool window;
    bool link; // runtime-<uid> is a link to the folder; else the folder itself, another user's
};

class RuntimeFolder : public ::testing::TestWithParam<RuntimeCase> {};

// Without XDG_RUNTIME_DIR, TMPDIR/runtime-<uid> that is a link or someone else's folder is left
// as it is (before, the program chmodded it, through the link) and a private folder is used.
TEST_P(RuntimeFolder, AFolderNotTheUsersOwnIsNeverAdopted)
{
    const RuntimeCase& c = GetParam();
    ProgramHome home;
    QTemporaryDir tmp;
    const QString other = tmp.filePath(QStringLiteral("cudzy"));
    const QString runtime = tmp.filePath(QStringLiteral("runtime-%1").arg(::geteuid()));
    const QString folder = c.link ? other : runtime;
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    if (c.link) {
        ASSERT_TRUE(QFile::link(other, runtime));
    } else if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    } else {
        GTEST_SKIP() << "a folder of another user needs root to make";
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &before), 0);

    const QStringList env{QStringLiteral("TMPDIR=") + tmp.path(), QStringLiteral("XDG_RUNTIME_DIR=")};
    if (c.window) {
        ASSERT_NO_FATAL_FAILURE(home.makeDatabases());
        ASSERT_NO_FATAL_FAILURE(home.writeIni());
        Program window(home, QStringLiteral(TARVORS_GUI_BINARY), {}, env);
        ASSERT_TRUE(window.waitForLine("step-finished")) << window.out().constData();
        window.signal(SIGTERM);
        ASSERT_TRUE(window.waitForEnd(5000));
        EXPECT_FALSE(window.err().contains("QStandardPaths")) << window.err().constData();
    } else {
        Program cli(home, QStringLiteral(TARVORS_CLI_BINARY), {QStringLiteral("--version")}, env);
        ASSERT_TRUE(cli.waitForEnd(10000));
        EXPECT_EQ(cli.exitCode(), 0) << cli.err().constData();
        EXPECT_FALSE(cli.err().contains("QStandardPaths")) << cli.err().constData();
        // Its private folder went with it.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
                  c.link ? 2 : 1)
            << QDir(tmp.path())
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .join(' ')
                   .toStdString();
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << after.st_mode;
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(QFileInfo(runtime).isSymLink(), c.link);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Programs, RuntimeFolder, ::testing::Values(
    RuntimeCase{"cliLink", false, true},
    RuntimeCase{"cliOtherUsers", false, false},
    RuntimeCase{"windowLink", true, true},
    RuntimeCase{"windowOtherUsers", true, false}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

} // namespace
