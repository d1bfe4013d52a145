// tarvors-cli as a process: --help of the program and of every command on stdout with code 0,
// --version, the exit codes of wrong arguments and of a failure, and the manual page, which
// says what --help says.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

#include "support/CliProcess.h"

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
    for (const char* code : {"  0 ", "  1 ", "  2 ", "  3 ", "  4 ", "  130 ", "  143 "})
        EXPECT_TRUE(r.out.section("Kody wyjścia:", 1).contains(code)) << code;
    EXPECT_EQ(cli({"-h"}).out, r.out);
    EXPECT_EQ(cli({"help"}).out, r.out);
    EXPECT_EQ(cli({"help", "--help"}).out, r.out);
    EXPECT_EQ(cli({"help", "-h"}).code, 0);
}

// Help is wrapped for the terminal it is shown on, 80 columns where there is none (a pipe).
TEST_F(Cli, HelpFitsTheTerminal)
{
    const auto longest = [](const QString& text) {
        qsizetype n = 0;
        for (QString line : text.split('\n'))
            n = std::max(n, line.remove('\r').size());
        return n;
    };
    QStringList pages{"--help"};
    for (const QString& name : commands())
        pages << name;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        QStringList args{page};
        if (page != "--help")
            args << "--help";
        const CliRun piped = cli(args);
        ASSERT_EQ(piped.code, 0);
        EXPECT_LE(longest(piped.out), 80) << piped.out.toStdString();
        if (page != "--help" && page != "contracts")
            continue; // a terminal's width: the overview and the longest synopsis
        for (int columns : {60, 132}) {
            const testsupport::CliResult shown =
                testsupport::runCliOnTerminal(dir.filePath("program"), args, testsupport::OnTerminal::Stdout, columns);
            ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
            EXPECT_LE(longest(shown.out), columns) << shown.out.toStdString();
            if (columns == 132) {
                EXPECT_GT(longest(shown.out), 80) << "a wide terminal gets long lines";
            }
        }
    }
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

    for (const char* code : {"130", "143"})
        EXPECT_TRUE(rendered.contains(QStringLiteral("KODY WYJŚCIA"))
                    && rendered.section("KODY WYJŚCIA", 1).contains(code))
            << code;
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

// Bash completion, made by the build from the same registry: commands, options, the values of
// --format, file names after an option that takes a file.
TEST_F(Cli, BashCompletesCommandsOptionsAndFormats)
{
    const QString script = QStringLiteral(TARVORS_COMPLETION);
    ASSERT_TRUE(QFileInfo(script).isFile());
    QFile(dir.filePath("plik.xml")).open(QIODevice::WriteOnly);
    const auto complete = [&](const QStringList& words) {
        QProcess p;
        p.start("bash", QStringList{"-c",
                                    "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                    "_tarvors_cli; printf '%s\\n' \"${COMPREPLY[@]}\"",
                                    "bash", script, "tarvors-cli"}
                            + words);
        EXPECT_TRUE(p.waitForFinished(10000));
        QStringList got = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        got.sort();
        return got;
    };
    QStringList everything = commands();
    everything << "--help"
               << "--version"
               << "help";
    everything.sort();
    EXPECT_EQ(complete({""}), everything);
    EXPECT_EQ(complete({"sh"}), QStringList{"show"});
    EXPECT_EQ(complete({"help", "ex"}), QStringList{"export-xml"});
    EXPECT_EQ(complete({"show", "01/2013", "12/2013", "--format", ""}), (QStringList{"csv", "json", "text"}));
    EXPECT_EQ(complete({"contracts", "--format", "x"}), QStringList{"xlsx"});
    EXPECT_EQ(complete({"history", "--format", ""}), (QStringList{"csv", "json", "text"}));
    EXPECT_EQ(complete({"contracts", "01/2013", "--"}), (QStringList{"--field", "--format", "--help", "--output"}));
    EXPECT_EQ(complete({"export-xml", "01/2013", "12/2013", "-o", dir.filePath("pl")}),
              QStringList{dir.filePath("plik.xml")});
}

// The engine's failures a user meets get a Polish sentence, the engine's text after it.
TEST_F(Cli, CommonDatabaseFailuresAreExplainedInPolish)
{
    const QString file = dir.filePath("baza.fdb");
    ASSERT_EQ(cli({"init", file}).code, 0);
    CliRun r = cli({"init", file});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(
        r.err.contains(QStringLiteral("Plik bazy danych już istnieje; istniejący plik nie zostaje nadpisany.\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.section(QStringLiteral("nie zostaje nadpisany.\n"), 1).contains(file))
        << "the engine's text after it";

    const auto withIni = [&](const QString& ini) {
        QDir().mkpath(dir.filePath("program"));
        QFile f(dir.filePath("program/TR.ini"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini.toUtf8());
    };
    // Port 1 of this machine: nothing listens there.
    withIni("[Settings]\nHost=127.0.0.1/1\nPath_ksu=/brak/baza.fdb\nuser=SYSDBA\n");
    r = cli({"history"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nie można połączyć się z serwerem bazy danych")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("127.0.0.1"))) << r.err.toStdString();

    withIni("[Settings]\nHost=\nPath_ksu=" + dir.filePath("brak.fdb") + "\nuser=SYSDBA\n");
    r = cli({"history"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nie ma pliku bazy danych pod tą ścieżką"))) << r.err.toStdString();

    // Held open by another program (isql-fb on the embedded engine).
    const QString isql = QStandardPaths::findExecutable("isql-fb");
    if (!isql.isEmpty()) {
        QProcess holder;
        holder.start(isql, {"-q", "-user", "SYSDBA", file});
        ASSERT_TRUE(holder.waitForStarted());
        holder.write("select 'otwarta' from rdb$database;\n");
        for (int i = 0; i < 100 && !holder.readAllStandardOutput().contains("otwarta"); ++i)
            holder.waitForReadyRead(100);
        withIni("[Settings]\nHost=\nPath_ksu=" + file + "\nuser=SYSDBA\n");
        r = cli({"history"});
        holder.closeWriteChannel();
        holder.waitForFinished(10000);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Plik bazy danych jest używany przez inny program albo serwer "
                                                  "Firebird")))
            << r.err.toStdString();
    }

    const QString server = qEnvironmentVariable("TARVORS_TEST_SERVER_HOST");
    if (server.isEmpty()) {
        GTEST_SKIP() << "no server for the refused password (TARVORS_TEST_SERVER_HOST)";
    }
    withIni("[Settings]\nHost=" + server + "\nPath_ksu=" + file + "\nuser=nikt_taki\npassword=zle\n");
    QFile conf(dir.filePath("deployment.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("[Defaults]\nuser=nikt_taki\npassword=zle\n");
    conf.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVORS_HOME", dir.filePath("program"));
    env.insert("TARVORS_DEPLOY_CONF", conf.fileName());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVORS_CLI_PATH), {"history"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(err.contains(QStringLiteral("Serwer bazy danych odrzucił nazwę użytkownika lub hasło.\n")))
        << err.toStdString();
}

} // namespace
