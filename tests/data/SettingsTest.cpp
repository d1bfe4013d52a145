#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <optional>

#include "data/Settings.h"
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
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct IniCase {
    const char* name;
    std::optional<QByteArray> ini;   // nullopt: no file
    QString host, tarvoHost, pathKsu, path, user, password, updateUrl;
};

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
}

const QString kKsu = "c:\\TarvoRS\\BazaDanych\\baza.fdb";
const QString kTarvo = "c:\\fundacja\\bazadanych\\fundacja.fdb";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, SettingsRead, ::testing::Values(
    IniCase{"noFile", std::nullopt, "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", ""},
    IniCase{"emptySection", QByteArray("[Settings]\n"), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", ""},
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
    IniCase{"updateUrlGetsSlash", QByteArray("[Settings]\nUpdateUrl=http://h/x\n"), "localhost", "", kKsu, kTarvo, "DEFUSER", "DEFPASS", "http://h/x/"}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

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

TEST(HomeDir, EnvironmentOverridesTheExecutablesFolder)
{
    {
        EnvGuard h("TARVORS_HOME", "/srv/tarvors/");
        EXPECT_EQ(data::homeDir(), "/srv/tarvors");
    }
    EnvGuard h("TARVORS_HOME", nullptr);
    EXPECT_EQ(data::homeDir(), QFileInfo("/proc/self/exe").canonicalFilePath().section('/', 0, -2));
}

} // namespace
