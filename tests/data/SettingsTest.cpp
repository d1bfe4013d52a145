#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <optional>

#include "data/FirstStart.h"
#include "data/ProgramFolders.h"
#include "data/Settings.h"
#include "support/RecordingPrompter.h"
#include "support/TempDb.h"

namespace {

// Sets an environment variable for one scope and restores the old value.
class EnvGuard {
public:
    EnvGuard(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvGuard()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct IniCase {
    const char* name;
    std::optional<QByteArray> ini; // nullopt: no file
    QString host, tarvoHost, pathKsu, path, user, password, updateUrl;
    const char* notice = nullptr; // a piece of what the user is told; nullptr: nothing
};

// The text as a Windows editor saves it as "Unicode": UTF-16 with its byte-order mark.
QByteArray utf16(const char* utf8, bool bigEndian = false)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

class SettingsRead : public ::testing::TestWithParam<IniCase> {};

TEST_P(SettingsRead, AppliesDefaultsAndEmptyKeyRules)
{
    const IniCase& c = GetParam();
    testsupport::TempDir dir;
    const QString path = dir.filePath("TR.ini");
    if (c.ini)
        writeFile(path, *c.ini);
    const data::Settings s = data::Settings::read(path, {"DEFUSER", "DEFPASS"});
    EXPECT_EQ(s.host, c.host);
    EXPECT_EQ(s.tarvoHost, c.tarvoHost);
    EXPECT_EQ(s.pathKsu, c.pathKsu);
    EXPECT_EQ(s.path, c.path);
    EXPECT_EQ(s.user, c.user);
    EXPECT_EQ(s.password, c.password);
    EXPECT_EQ(s.updateBaseUrl, c.updateUrl);
    if (c.notice) {
        EXPECT_TRUE(s.notice.contains(QString::fromUtf8(c.notice))) << s.notice.toStdString();
        EXPECT_TRUE(s.notice.contains(path)) << "names the file it read";
    } else {
        EXPECT_TRUE(s.notice.isEmpty()) << s.notice.toStdString();
    }
}

const QString kKsu = "c:\\TarvoRS\\BazaDanych\\baza.fdb";
const QString kTarvo = "c:\\fundacja\\bazadanych\\fundacja.fdb";
const char* const kNothingFound = "nie znaleziono w nim żadnego ustawienia programu";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, SettingsRead, ::testing::Values(
    IniCase{"noFile", std::nullopt, "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", ""},
    IniCase{"emptySection", QByteArray("[Settings]\n"), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", "", kNothingFound},
    IniCase{"emptyUserAndPassword", QByteArray("[Settings]\nuser=\npassword=\n"), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", ""},
    IniCase{"everything", QByteArray("[Settings]\r\nHost=serwer\r\nPath_ksu=d:\\Baza,1\\ksu.fdb\r\nPath=e:\\f\\tarvo.fdb\r\nuser=jan\r\npassword=tajne;x\r\nUpdateUrl=http://example.invalid/\r\n"),
            "serwer", "serwer", "d:\\Baza,1\\ksu.fdb", "e:\\f\\tarvo.fdb", "jan", "tajne;x", "http://example.invalid/"},
    IniCase{"emptyHostAndPathsKept", QByteArray("[Settings]\nHost=\nPath_ksu=\nPath=\n"), "", "", "", "", "DEFUSER", "DEFPASS", ""},
    IniCase{"caseInsensitiveNames", QByteArray("[SETTINGS]\nHOST=h\nPATH_KSU=/k.fdb\nUSER=u\nPassword=p\n"), "h", "h", "/k.fdb", kTarvo, "u", "p", ""},
    IniCase{"otherSectionIgnored", QByteArray("[Other]\nHost=x\nuser=y\n[Settings]\nPath=/t.fdb\n"), "localhost", "", kKsu, "/t.fdb", "DEFUSER", "DEFPASS", ""},
    IniCase{"commentsAndBlanks", QByteArray("; komentarz\n[Settings]\n  Host = h2  \n# Path=/no\n"), "h2", "h2", kKsu, kTarvo, "DEFUSER", "DEFPASS", ""},
    IniCase{"windows1250Path", QByteArray("[Settings]\nPath=c:\\Po\xBFyczki\\\xB3\xF3" "d\x9F.fdb\n"), "localhost", "", kKsu,
            QString::fromUtf8("c:\\Pożyczki\\łódź.fdb"), "DEFUSER", "DEFPASS", ""},
    IniCase{"utf8WithBom", QByteArray("\xEF\xBB\xBF[Settings]\nPath=/dane/łódź.fdb\n"), "localhost", "", kKsu, QString::fromUtf8("/dane/łódź.fdb"), "DEFUSER", "DEFPASS", ""},
    IniCase{"updateUrlGetsSlash", QByteArray("[Settings]\nUpdateUrl=http://h/x\n"), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", "http://h/x/"},
    IniCase{"utf16LittleEndian", utf16("[Settings]\r\nHost=serwer\r\nPath=c:\\Pożyczki\\łódź.fdb\r\npassword=tajne\r\n"),
            "serwer", "serwer", kKsu, QString::fromUtf8("c:\\Pożyczki\\łódź.fdb"), "DEFUSER", "tajne", ""},
    IniCase{"utf16BigEndian", utf16("[Settings]\r\nHost=serwer\r\nPath=c:\\Pożyczki\\łódź.fdb\r\n", true),
            "serwer", "serwer", kKsu, QString::fromUtf8("c:\\Pożyczki\\łódź.fdb"), "DEFUSER", "DEFPASS", ""},
    IniCase{"crLineEnds", QByteArray("[Settings]\rHost=h\rPath_ksu=/k.fdb\ruser=u\r"), "h", "h", "/k.fdb", kTarvo, "u", "DEFPASS", ""},
    IniCase{"crLineEndsWindows1250", QByteArray("[Settings]\rPath=c:\\\xB3\xF3" "d\x9F.fdb\rHost=\r"), "", "", kKsu,
            QString::fromUtf8("c:\\łódź.fdb"), "DEFUSER", "DEFPASS", ""},
    IniCase{"mixedLineEnds", QByteArray("[Settings]\r\nHost=h\nPath=/t.fdb\ruser=u\r\npassword=p"), "h", "h", kKsu, "/t.fdb", "u", "p", ""},
    IniCase{"quotedValues", QByteArray("[Settings]\nHost=\"serwer\"\nPath='/dane/t t.fdb'\nuser=\"\"\npassword=\"tajne'\n"),
            "serwer", "serwer", kKsu, "/dane/t t.fdb", "DEFUSER", "\"tajne'", ""},
    IniCase{"noKnownKey", QByteArray("[Ustawienia]\nHost=serwer\n"), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", "", kNothingFound},
    IniCase{"emptyFile", QByteArray(""), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", "", kNothingFound},
    IniCase{"utf16WithoutItsMark", utf16("[Settings]\r\nHost=serwer\r\n").mid(2), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", "", kNothingFound}
), [](const auto& p) { return std::string(p.param.name); });
// clang-format on

// The server time limits: 10 s to accept a connection and 60 s for an answer unless TR.ini gives
// a whole number of seconds above 0; both reach the connection parameters of both databases.
TEST(SettingsTimeLimits, DefaultsUnlessAWholeNumberAboveZero)
{
    struct Case {
        const char* lines;
        int connect, response;
    };
    for (const Case& c :
         {Case{"", 10, 60}, Case{"Timeout_connect=3\nTimeout_response=20\n", 3, 20},
          Case{"timeout_CONNECT= 7 \n", 7, 60}, Case{"Timeout_connect=0\nTimeout_response=-5\n", 10, 60},
          Case{"Timeout_connect=abc\nTimeout_response=2,5\n", 10, 60}}) {
        SCOPED_TRACE(c.lines);
        testsupport::TempDir dir;
        const QString path = dir.filePath("TR.ini");
        writeFile(path, QByteArray("[Settings]\n") + c.lines);
        const data::Settings s = data::Settings::read(path, {"DEFUSER", "DEFPASS"});
        for (const fb::ConnectParams& p : {s.reportingParams(), s.loanAccountingParams()}) {
            EXPECT_EQ(p.connectTimeout, c.connect);
            EXPECT_EQ(p.responseTimeout, c.response);
        }
    }
}

// A TR.ini that is there but cannot be read (here a folder of that name) is said to be so.
TEST(SettingsRead, AFileThatCannotBeReadIsNamed)
{
    testsupport::TempDir dir;
    const QString path = dir.filePath("TR.ini");
    ASSERT_TRUE(QDir().mkpath(path));
    const data::Settings s = data::Settings::read(path, {"DEFUSER", "DEFPASS"});
    EXPECT_EQ(s.pathKsu, kKsu);
    EXPECT_TRUE(s.notice.startsWith(QStringLiteral("Nie można odczytać pliku ustawień ") + path))
        << s.notice.toStdString();
}

TEST(DeploymentDefaults, ReadFromTheConfFileNamedByTheEnvironment)
{
    testsupport::TempDir dir;
    const QString conf = dir.filePath("deployment.conf");
    writeFile(conf, "[Defaults]\nuser=ADMIN\npassword=Sekret1\n");
    EnvGuard c("TARVORS_DEPLOY_CONF", conf.toLocal8Bit().constData());
    EnvGuard u("ISC_USER", "ENVUSER");
    EnvGuard p("ISC_PASSWORD", "ENVPASS");
    const auto d = data::DeploymentDefaults::load();
    EXPECT_EQ(d.user, "ADMIN");
    EXPECT_EQ(d.password, "Sekret1");
}

TEST(DeploymentDefaults, FallBackToIscVariablesKeyByKey)
{
    testsupport::TempDir dir;
    const QString conf = dir.filePath("deployment.conf");
    writeFile(conf, "[Defaults]\nuser=ADMIN\n");
    EnvGuard u("ISC_USER", "ENVUSER");
    EnvGuard p("ISC_PASSWORD", "ENVPASS");
    {
        EnvGuard c("TARVORS_DEPLOY_CONF", conf.toLocal8Bit().constData());
        const auto d = data::DeploymentDefaults::load();
        EXPECT_EQ(d.user, "ADMIN");
        EXPECT_EQ(d.password, "ENVPASS");
    }
    {
        EnvGuard c("TARVORS_DEPLOY_CONF", dir.filePath("missing.conf").toLocal8Bit().constData());
        const auto d = data::DeploymentDefaults::load();
        EXPECT_EQ(d.user, "ENVUSER");
        EXPECT_EQ(d.password, "ENVPASS");
    }
}

// Where the program keeps its files, in each layout. The standard folders follow the XDG
// variables and the user's own name for the documents folder.
TEST(ProgramFolders, PortableWithTarvorsHomeOrTrIniBesideTheProgramElseTheUsersFolders)
{
    testsupport::TempDir dir;
    const QString exe = dir.filePath("bin");
    const QString user = dir.filePath("user");
    QDir().mkpath(exe);
    QDir().mkpath(user + "/.config");
    writeFile(user + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n");
    EnvGuard home("HOME", user.toLocal8Bit().constData());
    EnvGuard config("XDG_CONFIG_HOME", nullptr);
    EnvGuard data("XDG_DATA_HOME", nullptr);

    const data::ProgramFolders standard{user + "/.config/TarvoRS", user + "/.local/share/TarvoRS",
                                        user + "/Dokumenty/TarvoRS/Eksport", false};
    const data::ProgramFolders beside{exe, exe, exe + "/Eksport", true};
    const data::ProgramFolders named{"/srv/tarvors", "/srv/tarvors", "/srv/tarvors/Eksport", true};
    struct Case {
        const char* tarvorsHome;
        bool iniBeside;
        data::ProgramFolders expected;
    };
    for (const Case& c : {Case{nullptr, false, standard}, Case{nullptr, true, beside}, Case{"", false, standard},
                          Case{"/srv/tarvors/", false, named}, Case{"/srv/tarvors", true, named}}) {
        EnvGuard h("TARVORS_HOME", c.tarvorsHome);
        QFile::remove(exe + "/TR.ini");
        if (c.iniBeside)
            writeFile(exe + "/TR.ini", "[Settings]\n");
        const data::ProgramFolders f = data::ProgramFolders::locate(exe);
        EXPECT_EQ(f, c.expected) << (c.tarvorsHome ? c.tarvorsHome : "(unset)") << " ini beside: " << c.iniBeside
                                 << " got " << f.configDir.toStdString() << " | " << f.exportDir.toStdString();
    }
    EXPECT_EQ(standard.iniPath(), user + "/.config/TarvoRS/TR.ini");

    EnvGuard xdg("XDG_CONFIG_HOME", dir.filePath("cfg").toLocal8Bit().constData());
    EXPECT_EQ(data::ProgramFolders::standard().configDir, dir.filePath("cfg") + "/TarvoRS");
}

struct FirstStartCase {
    const char* name;
    bool portable;
    bool iniExists;
    std::vector<bool> answers; // to the question; none when no question is expected
    bool written;
};

class FirstStart : public ::testing::TestWithParam<FirstStartCase> {};

TEST_P(FirstStart, OffersTheDefaultsOnlyToAnInstalledProgramWithoutTrIni)
{
    const FirstStartCase& c = GetParam();
    testsupport::TempDir dir;
    data::ProgramFolders folders = data::ProgramFolders::portableIn(dir.filePath("conf"));
    folders.portable = c.portable;
    if (c.iniExists)
        writeFile(dir.filePath("conf/TR.ini"), "[Settings]\nHost=serwer\n");
    testsupport::RecordingPrompter prompter(c.answers);

    EXPECT_EQ(data::offerDefaultSettings(folders, prompter), c.written);
    EXPECT_EQ(prompter.shown().size(), c.answers.size());
    if (!c.answers.empty()) {
        const auto& q = prompter.shown().front();
        EXPECT_EQ(q.kind, testsupport::RecordingPrompter::Kind::Question);
        EXPECT_EQ(q.caption, "Brak pliku ustawień");
        EXPECT_TRUE(q.text.contains(dir.filePath("conf/TR.ini"))) << "says where it expects the file";
        EXPECT_TRUE(q.text.contains("Host=localhost\rPath_ksu=c:\\TarvoRS\\BazaDanych\\baza.fdb"))
            << q.text.toStdString();
    }
    QFile ini(dir.filePath("conf/TR.ini"));
    EXPECT_EQ(ini.exists(), c.written || c.iniExists);
    if (c.written) {
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        EXPECT_EQ(ini.readAll(), data::defaultSettingsFile());
        // Read back, the file gives what a missing one stands for; the credentials stay the installation's.
        const data::Settings s = data::Settings::read(ini.fileName(), {"INSTALACJA", "tajne"});
        EXPECT_EQ(s.host, "localhost");
        EXPECT_EQ(s.tarvoHost, "localhost");
        EXPECT_EQ(s.pathKsu, "c:\\TarvoRS\\BazaDanych\\baza.fdb");
        EXPECT_EQ(s.path, "c:\\fundacja\\bazadanych\\fundacja.fdb");
        EXPECT_EQ(s.user, "INSTALACJA");
        EXPECT_EQ(s.password, "tajne");
        EXPECT_FALSE(data::defaultSettingsFile().toLower().contains("user"));
        EXPECT_FALSE(data::defaultSettingsFile().toLower().contains("password"));
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layouts, FirstStart, ::testing::Values(
    FirstStartCase{"installed_yes", false, false, {true}, true},
    FirstStartCase{"installed_no", false, false, {false}, false},
    FirstStartCase{"installed_with_ini", false, true, {}, false},
    FirstStartCase{"portable_without_ini", true, false, {}, false}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(FirstStart, AFolderThatCannotBeMadeIsSaidAndNothingIsWritten)
{
    testsupport::TempDir dir;
    writeFile(dir.filePath("plik"), "x");
    data::ProgramFolders folders = data::ProgramFolders::portableIn(dir.filePath("plik/TarvoRS"));
    folders.portable = false;
    testsupport::RecordingPrompter prompter({true});
    EXPECT_FALSE(data::offerDefaultSettings(folders, prompter));
    ASSERT_EQ(prompter.shown().size(), 2u);
    EXPECT_EQ(prompter.shown()[1].kind, testsupport::RecordingPrompter::Kind::Error);
    EXPECT_TRUE(prompter.shown()[1].text.contains(dir.filePath("plik/TarvoRS")))
        << prompter.shown()[1].text.toStdString();
}

} // namespace
