// The window program's start as a user's desktop meets it: --help and --version answered without
// a window or a display, and the windows' class, which the desktop entry's StartupWMClass names,
// the same whatever the version.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "ui/ProgramProcess.h"

namespace {

using programtest::ProgramHome;

struct StartRun {
    int code = -1;
    QString out;
    QString err;
};

StartRun start(const QString& program, const QStringList& args, const QProcessEnvironment& env, int ms = 30000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    StartRun r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST(ProgramStart, HelpAndVersionWithoutAWindowOrADisplay)
{
    ProgramHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* var : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(var));
    env.insert("TARVORS_HOME", home.path());
    for (const char* option : {"--help", "-h"}) {
        const StartRun r = start(QStringLiteral(TARVORS_GUI_BINARY), {QString::fromLatin1(option)}, env, 10000);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Użycie: tarvors [--help | --version]\n")) << r.out.toStdString();
        for (const QString& line : r.out.split('\n'))
            EXPECT_LE(line.size(), 80) << line.toStdString();
        EXPECT_EQ(r.err, "");
    }
    for (const char* option : {"--version", "-v"}) {
        const StartRun r = start(QStringLiteral(TARVORS_GUI_BINARY), {QString::fromLatin1(option)}, env, 10000);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "tarvors 1.16.5\n");
    }
    const StartRun full =
        start("bash", {"-c", "exec \"$1\" --help > /dev/full", "bash", TARVORS_GUI_BINARY}, env, 10000);
    EXPECT_EQ(full.code, 1);
    EXPECT_TRUE(full.err.startsWith("tarvors: Nie można zapisać na standardowe wyjście: ")) << full.err.toStdString();
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty()) << "nothing started";
}

// On an X server (Xvfb): the main window's WM_CLASS is "tarvors", "tarvors"; the title the user
// sees ends in the application's title.
TEST(ProgramStart, WindowClassIsTarvorsWhateverTheVersion)
{
    for (const char* tool : {"xvfb-run", "Xvfb", "xwininfo", "xprop"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (scripts/setup installs xvfb and x11-utils)";
        }
    ProgramHome home;
    ASSERT_NO_FATAL_FAILURE(home.makeDatabases());
    ASSERT_NO_FATAL_FAILURE(home.writeIni());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("TARVORS_HOME", home.path());
    const QString script =
        QStringLiteral("\"$1\" & pid=$!\n"
                       "for i in $(seq 1 150); do\n"
                       "  id=$(xwininfo -root -tree | awk '/\"Opis Struktur danych/ { print $1; exit }')\n"
                       "  [ -n \"$id\" ] && break\n"
                       "  sleep 0.1\n"
                       "done\n"
                       "[ -n \"$id\" ] && xprop -id \"$id\" WM_CLASS WM_NAME _NET_WM_NAME\n"
                       "kill -TERM $pid; wait $pid\n");
    const StartRun r =
        start("xvfb-run", {"-a", "-s", "-screen 0 1366x768x24", "bash", "-c", script, "bash", TARVORS_GUI_BINARY}, env,
              60000);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("WM_CLASS(STRING) = \"tarvors\", \"tarvors\"")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Prog 1.16.5")) << r.out.toStdString();
}

} // namespace
