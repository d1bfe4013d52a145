// tarvors-cli as a user runs it: a real process, its exit code and its output.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <sys/stat.h>

#include "fb/Fb.h"
#include "support/TempDb.h"

namespace {

struct CliRun {
    int code;
    QString out;
    QString err;
};

CliRun cli(const QStringList& args, const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVORS_HOME", home);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVORS_CLI_PATH), args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(CliInit, CreatesTheReportingDatabaseAtTheGivenFile)
{
    testsupport::TempDir dir;
    const QString file = dir.filePath("nowy/baza.fdb");
    const CliRun r = cli({"init", file}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "") << "a message, not a result: on stderr";
    EXPECT_TRUE(r.err.contains(file));

    fb::Database db;
    db.attach({QString(), file, "SYSDBA", QString()});
    {
        fb::Transaction tr(db);
        fb::Query q(
            tr, "select count(*) from rdb$relations where rdb$relation_name in "
                "('OKRES','DANE_INST','KAPITAL_FUND','ZASADY','POZYCZKI','AKT_STR','DANE_KAP','SLOWNIKI','LOGOWANIE')");
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 9);
    }
    db.detach();

    // An existing file is never overwritten.
    const CliRun again = cli({"init", file}, dir.path());
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("baza.fdb")) << again.err.toStdString();
    db.attach({QString(), file, "SYSDBA", QString()});
    db.drop();
}

TEST(CliInit, WithoutAFileUsesHostAndPathKsuOfTrIni)
{
    testsupport::TempDir dir;
    const QString file = dir.filePath("ksu.fdb");
    QFile ini(dir.filePath("TR.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Settings]\r\nHost=\r\nPath_ksu=" + file + "\r\nuser=SYSDBA\r\n").toUtf8());
    ini.close();
    const CliRun r = cli({"init"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    ASSERT_TRUE(QFile::exists(file));
    fb::Database db;
    db.attach({QString(), file, "SYSDBA", QString()});
    db.drop();
}

// TR.ini saved by a Windows editor as "Unicode" (UTF-16) with CR line ends is read: init makes
// the database it names. One that yields no setting is named on stderr before the failure.
TEST(CliInit, ReadsTrIniInUtf16AndSaysWhenItYieldsNothing)
{
    testsupport::TempDir dir;
    const QString file = dir.filePath("ksu.fdb");
    const QString text = "[Settings]\rHost=\rPath_ksu=\"" + file + "\"\ruser=SYSDBA\r";
    QByteArray utf16("\xFF\xFE");
    for (QChar c : text)
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    QFile ini(dir.filePath("TR.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(utf16);
    ini.close();
    const CliRun r = cli({"init"}, dir.path());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The confirmation alone (on stderr, as every message): no warning about the file.
    EXPECT_EQ(r.err, QStringLiteral("Utworzono bazę danych: %1\n").arg(file));
    ASSERT_TRUE(QFile::exists(file));
    fb::Database db;
    db.attach({QString(), file, "SYSDBA", QString()});
    db.drop();

    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write("[Ustawienia]\r\nHost=\r\nPath_ksu=" + file.toUtf8() + "\r\n");
    ini.close();
    const CliRun nothing = cli({"show", "01/2013", "12/2013"}, dir.path());
    EXPECT_EQ(nothing.code, 1);
    EXPECT_TRUE(nothing.err.startsWith("Ostrzeżenie [Plik ustawień]: Odczytano plik ustawień " + dir.filePath("TR.ini")
                                       + ", ale nie znaleziono w nim żadnego ustawienia programu"))
        << nothing.err.toStdString();
}

// Files the command line makes take their mode from the user's umask: the reporting database
// (the engine alone would make it 0660 whatever the umask) and a file it writes (the chart).
TEST(CliInit, CreatedFilesHonourTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        testsupport::TempDir dir;
        const QString file = dir.filePath("baza.fdb");
        const auto run = [&](const QStringList& args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TARVORS_HOME", dir.path());
            env.insert("QT_QPA_PLATFORM", "offscreen");
            p.setProcessEnvironment(env);
            p.setChildProcessModifier([mask] { ::umask(mask); });
            p.start(QStringLiteral(TARVORS_CLI_PATH), args);
            EXPECT_TRUE(p.waitForFinished(120000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        };
        run({"init", file});
        QFile ini(dir.filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Settings]\nHost=\nPath_ksu=" + file + "\nuser=SYSDBA\n").toUtf8());
        ini.close();
        run({"history", "--chart", dir.filePath("wykres.png")});
        for (const QString& made : {file, dir.filePath("wykres.png")}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0) << made.toStdString();
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << made.toStdString() << " " << std::oct << (st.st_mode & 0777);
        }
        fb::Database db;
        db.attach({QString(), file, "SYSDBA", QString()});
        db.drop();
    }
}

struct UsageCase {
    const char* name;
    QStringList args;
    int code;
    const char* errContains;
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, WrongUseExitsWithTwoAndSaysWhy)
{
    testsupport::TempDir dir;
    const CliRun r = cli(GetParam().args, dir.path());
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_TRUE(r.err.contains(GetParam().errContains)) << r.err.toStdString();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CliUsage, ::testing::Values(
    UsageCase{"noCommand", {}, 2, "Użycie: tarvors-cli POLECENIE"},
    UsageCase{"unknownCommand", {"zrob"}, 2, "nie ma polecenia „zrob”"},
    UsageCase{"initTooManyArgs", {"init", "a.fdb", "b.fdb"}, 2, "Użycie: tarvors-cli init"}
), [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(CliHelp, ListsEveryRegisteredCommand)
{
    testsupport::TempDir dir;
    const CliRun r = cli({"help"}, dir.path());
    EXPECT_EQ(r.code, 0);
    for (const char* c : {"init", "upgrade", "load-dictionary"})
        EXPECT_TRUE(r.out.contains(QString("  ") + c)) << c;
}

} // namespace
