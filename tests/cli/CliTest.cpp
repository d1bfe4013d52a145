// tarvors-cli as a process: --help of the program and of every command on stdout with code 0,
// --version, the exit codes of wrong arguments and of a failure, and the manual page, which
// says what --help says.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// Runs in a folder of its own, with a program folder (TARVORS_HOME) and a home of its own.
class Cli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    CliRun cli(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVORS_HOME", dir.filePath("program"));
        env.insert("HOME", dir.filePath("dom"));
        env.remove("XDG_CONFIG_HOME");
        env.remove("XDG_DATA_HOME");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral(TARVORS_CLI_PATH), args);
        CliRun r;
        if (!p.waitForFinished(60000))
            return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Names of the commands, as the overview lists them.
    QStringList commands()
    {
        const QString help = cli({"--help"}).out;
        const QString list = help.section(QStringLiteral("Polecenia:\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
        QStringList names;
        for (const QString& line : list.split('\n'))
            if (line.startsWith(QStringLiteral("  ")) && !line.startsWith(QStringLiteral("   ")))
                names << line.trimmed().section(' ', 0, 0);
        return names;
    }

    QTemporaryDir dir;
};

TEST_F(Cli, VersionIsTheProgramsVersion)
{
    for (const char* option : {"--version", "-v"}) {
        const CliRun r = cli({option});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "tarvors-cli 1.16.5\n") << option;
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Cli, HelpOfTheProgramListsEveryCommandOnStdout)
{
    const CliRun r = cli({"--help"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.startsWith("Użycie: tarvors-cli POLECENIE [ARGUMENTY] [OPCJE]\n")) << r.out.toStdString();
    EXPECT_EQ(commands(), (QStringList{"check", "contracts", "errors", "export-xml", "history", "import", "init",
                                       "load-dictionary", "movement", "print", "show", "upgrade"}));
    for (const char* code : {"  0 ", "  1 ", "  2 ", "  3 ", "  4 "})
        EXPECT_TRUE(r.out.section("Kody wyjścia:", 1).contains(code)) << code;
    for (const QString& line : r.out.split('\n'))
        EXPECT_LE(line.size(), 100) << line.toStdString();
    EXPECT_EQ(cli({"-h"}).out, r.out);
    EXPECT_EQ(cli({"help"}).out, r.out);
}

// "COMMAND --help" is the command's help, never an argument of the command: init --help creates
// no database named "--help".
TEST_F(Cli, HelpOfEveryCommandOnStdoutWithCodeZero)
{
    const QStringList names = commands();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        for (const QStringList& args : {QStringList{name, "--help"}, QStringList{name, "-h"},
                                        QStringList{name, "01/2013", "--help"}, QStringList{"help", name}}) {
            const CliRun r = cli(args);
            EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << r.err.toStdString();
            EXPECT_EQ(r.err, "") << args.join(' ').toStdString();
            EXPECT_TRUE(r.out.startsWith("Użycie: tarvors-cli " + name)) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains("  -h, --help")) << r.out.toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing created";
    EXPECT_FALSE(QFile::exists(dir.filePath("program/--help")));
}

TEST_F(Cli, WrongArgumentsEndWithTwoAndSayWhatIsWrongOnStderr)
{
    struct Case {
        QStringList args;
        const char* says;
    };
    const std::vector<Case> cases{
        {{}, "Użycie: tarvors-cli POLECENIE"},
        {{"nieznane"}, "nie ma polecenia „nieznane”"},
        {{"help", "nieznane"}, "nie ma polecenia „nieznane”"},
        {{"--bogus"}, "bogus"},
        {{"init", "a.fdb", "b.fdb"}, "co najwyżej jeden plik"},
        {{"show", "01/2013"}, "podaj miesiące OD i DO"},
        {{"show", "1/13", "12/2013"}, "MM/RRRR: 1/13"},
        {{"import", "01/2013", "12/2013", "--nadpisz"}, "nadpisz"},
        {{"export-xml", "01/2013", "12/2013", "-o"}, "-o"},
        {{"upgrade", "teraz"}, "nie przyjmuje argumentów"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, "") << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says)))
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
}

// A job that fails ends with 1 and says why once.
TEST_F(Cli, FailureEndsWithOneAndItsMessageOnce)
{
    QDir().mkpath(dir.filePath("program"));
    QFile ini(dir.filePath("program/TR.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Settings]\nHost=\nPath_ksu=" + dir.filePath("brak.fdb") + "\nuser=SYSDBA\n").toUtf8());
    ini.close();
    const CliRun r = cli({"show", "01/2013", "12/2013"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.count("Błąd bazy danych programu TarvoRS"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(dir.filePath("brak.fdb")));
}

// The manual page is made from the help: it carries every command's help text, and renders.
TEST_F(Cli, ManualPageSaysWhatHelpSays)
{
    QFile page(QStringLiteral(TARVORS_MAN_PAGE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(source.startsWith(".\\\"")) << "a troff comment first";
    EXPECT_TRUE(source.contains(".TH TARVORS\\-CLI 1 \"\" \"TarvoRS 1.16.5\""));

    const QString man = QStandardPaths::findExecutable("man");
    if (man.isEmpty()) {
        GTEST_SKIP() << "man is not installed (scripts/setup installs man-db)";
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MANWIDTH", "400");
    p.setProcessEnvironment(env);
    p.start(man, {"--nh", "--nj", "-l", page.fileName()});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Printed to a pipe, man leaves out the overstrike; blanks are compared collapsed.
    const auto words = [](QString t) { return t.replace(QRegularExpression("\\s+"), " ").trimmed(); };
    const QString rendered = words(QString::fromUtf8(p.readAllStandardOutput()));

    QStringList texts;
    const QString overview = cli({"--help"}).out;
    for (const char* title : {"Kody wyjścia:", "Pliki:", "Środowisko:"})
        texts << overview.section(title, 1).section("\n\n", 0, 0);
    for (const QString& name : commands()) {
        const QString help = cli({name, "--help"}).out;
        texts << help.section("\n\n", 1, 1) << help.section("Opcje:\n", 1);
    }
    for (QString t : texts) {
        // Terms and their text stand apart in both; compare them line by line.
        for (const QString& line : t.split('\n')) {
            const QString w = words(line);
            if (!w.isEmpty()) {
                EXPECT_TRUE(rendered.contains(w)) << w.toStdString();
            }
        }
    }
}

} // namespace
