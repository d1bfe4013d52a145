#include <gtest/gtest.h>

#include <QFile>

#include <functional>

#include "data/ConnectionStep.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "support/RecordingPrompter.h"
#include "support/TempDb.h"

using testsupport::RecordingPrompter;
using Kind = RecordingPrompter::Kind;

namespace {

class RecordingView : public data::ConnectionView {
public:
    void appendCaption(const QString& dots) override
    {
        caption += dots;
        if (onCaption)
            onCaption();
    }
    void applyConnectionButtons(bool reportingFailed, bool loanAccountingFailed) override
    {
        ++buttonCalls;
        flags = {reportingFailed, loanAccountingFailed};
    }
    std::function<void()> onCaption;
    QString caption;
    int buttonCalls = 0;
    std::pair<bool, bool> flags{false, false};
};

enum class Mode { Embedded, Server };

// Both databases in a program folder with a TR.ini, opened through the embedded engine (empty
// Host) or through the server on localhost.
class ConnectionStepTest : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        if (GetParam() == Mode::Server) {
            const auto server = testsupport::serverParams();
            if (!server) {
                GTEST_SKIP() << "TARVORS_TEST_SERVER_HOST/USER/PASSWORD not set";
            }
            base_ = *server;
        } else {
            base_.user = "SYSDBA";
        }
        base_.forcedWrites = false;
        defaults_ = {base_.user, base_.password};
        ksuPath_ = dir_.filePath("baza.fdb");
        tarvoPath_ = dir_.filePath("fundacja.fdb");
        fb::ConnectParams p = base_;
        p.path = ksuPath_;
        data::createReportingDatabase(p);
        p.path = tarvoPath_;
        fb::Database tarvo;
        tarvo.create(p);
        tarvo.detach();
        session_.folders = data::ProgramFolders::portableIn(dir_.path());
    }

    void TearDown() override
    {
        session_.db.disconnectAll();
        for (const QString& path : {ksuPath_, tarvoPath_}) {
            if (!QFile::exists(path))
                continue;
            fb::ConnectParams p = base_;
            p.path = path;
            try {
                fb::Database db;
                db.attach(p);
                db.drop();
            } catch (const fb::Error&) {
            }
        }
    }

    QString host() const { return base_.host; }

    // TR.ini with the given lines under [Settings]; Host is the mode's host unless given.
    void writeIni(QStringList lines, bool withHost = true)
    {
        if (withHost)
            lines.prepend("Host=" + host());
        QFile f(dir_.filePath("TR.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("[Settings]\r\n" + lines.join("\r\n") + "\r\n").toUtf8());
    }
    void writeGoodIni()
    {
        writeIni({"Path_ksu=" + ksuPath_, "Path=" + tarvoPath_, "user=" + base_.user, "password=" + base_.password});
    }

    data::ConnectionOutcome run()
    {
        data::ConnectionOptions o;
        o.defaults = defaults_;
        o.stop = session_.stop.get_token();
        o.updateCheck = [this](data::Session& s) {
            ++updateChecks_;
            EXPECT_EQ(&s, &session_);
        };
        return data::runConnectionStep(session_, view_, prompter_, o);
    }

    QStringList loggedVersions()
    {
        fb::Query q(session_.db.reporting(), "select wersja from logowanie order by dataw");
        q.execute();
        QStringList out;
        while (q.next())
            out << q.text(0);
        return out;
    }

    void seedLog(const QString& version)
    {
        fb::ConnectParams p = base_;
        p.path = ksuPath_;
        fb::Database db;
        db.attach(p);
        fb::Transaction tr(db);
        fb::Query q(tr, "insert into logowanie (wersja, dataw) values (:d0, :d1)");
        q.bindText(0, "Prog 0.9").bindTimestamp(1, QDateTime(QDate(2020, 1, 1), QTime(8, 0))).execute();
        q.bindText(0, version).bindTimestamp(1, QDateTime(QDate(2020, 1, 2), QTime(8, 0))).execute();
        tr.commit();
    }

    QString errorText(const QString& h, const QString& path) const
    {
        return "Błąd bazy danych programu TarvoRS \rBłąd serwera " + h + ":" + path;
    }

    testsupport::TempDir dir_;
    fb::ConnectParams base_;
    data::DeploymentDefaults defaults_;
    QString ksuPath_, tarvoPath_;
    data::Session session_;
    RecordingView view_;
    RecordingPrompter prompter_;
    int updateChecks_ = 0;
};

TEST_P(ConnectionStepTest, BothOpenAtTheFirstAttempt)
{
    writeGoodIni();
    const auto out = run();
    EXPECT_FALSE(out.reportingFailed);
    EXPECT_FALSE(out.loanAccountingFailed);
    EXPECT_EQ(view_.caption, "..");
    EXPECT_EQ(view_.buttonCalls, 1);
    EXPECT_EQ(view_.flags, std::make_pair(false, false));
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_TRUE(session_.db.ksuConnected());
    EXPECT_TRUE(session_.db.tarvoConnected());
    // First start on a new database: one row, no notice.
    EXPECT_EQ(loggedVersions(), QStringList{"Prog 1.16.5"});
    EXPECT_EQ(updateChecks_, 1);
    // The run remembers what it read.
    EXPECT_EQ(session_.settings.host, host());
    EXPECT_EQ(session_.settings.pathKsu, ksuPath_);
    EXPECT_EQ(session_.settings.path, tarvoPath_);
}

TEST_P(ConnectionStepTest, EmptyUserAndPasswordUseTheDefaults)
{
    writeIni({"Path_ksu=" + ksuPath_, "Path=" + tarvoPath_, "user=", "password="});
    run();
    EXPECT_EQ(view_.caption, "..");
    EXPECT_EQ(session_.db.ksu.params().user, defaults_.user);
    EXPECT_EQ(session_.db.ksu.params().password, defaults_.password);
    EXPECT_TRUE(prompter_.shown().empty());
}

struct FailureCase {
    const char* name;
    bool ksuMissing;
    bool tarvoMissing;
    const char* caption;
    bool importEnabled; // what the window ends with, from disabled buttons
    bool editEnabled;
};

class ConnectionFailureTable : public ConnectionStepTest {
protected:
    static std::vector<FailureCase> cases()
    {
        // clang-format off
        return {
            {"tarvoMissing", false, true, ".", false, true},
            {"ksuMissing", true, false, ".", false, false},
            {"bothMissing", true, true, "", false, false},
        };
        // clang-format on
    }
};

TEST_P(ConnectionFailureTable, UnreachableDatabasesShowTheErrorAndSetTheFlags)
{
    for (const FailureCase& c : cases()) {
        SCOPED_TRACE(c.name);
        session_.db.disconnectAll();
        view_ = RecordingView{};
        prompter_.clear();
        updateChecks_ = 0;
        const QString ksu = c.ksuMissing ? dir_.filePath("brak_ksu.fdb") : ksuPath_;
        const QString tarvo = c.tarvoMissing ? dir_.filePath("brak.fdb") : tarvoPath_;
        writeIni({"Path_ksu=" + ksu, "Path=" + tarvo, "user=" + base_.user, "password=" + base_.password});
        const auto out = run();
        EXPECT_EQ(out.reportingFailed, c.ksuMissing);
        EXPECT_EQ(out.loanAccountingFailed, c.tarvoMissing);
        EXPECT_EQ(view_.caption, c.caption);
        EXPECT_EQ(view_.flags, std::make_pair(c.ksuMissing, c.tarvoMissing));
        const auto d = data::buttonDecision(c.ksuMissing, c.tarvoMissing);
        EXPECT_EQ(d.importEnabled.value_or(false), c.importEnabled);
        EXPECT_EQ(d.editEnabled.value_or(false), c.editEnabled);

        std::vector<QString> missing;
        if (c.ksuMissing)
            missing.push_back(ksu);
        if (c.tarvoMissing)
            missing.push_back(tarvo);
        const auto& shown = prompter_.shown();
        ASSERT_EQ(shown.size(), missing.size());
        for (size_t i = 0; i < missing.size(); ++i) {
            EXPECT_EQ(shown[i].kind, Kind::Error);
            EXPECT_EQ(shown[i].caption, "Błąd serwera");
            // The fixed words, then the engine's reason on the next line.
            const QString head = errorText(host(), missing[i]);
            EXPECT_TRUE(shown[i].text.startsWith(head + "\r")) << shown[i].text.toStdString();
            EXPECT_GT(shown[i].text.size(), head.size() + 5);
            if (!base_.password.isEmpty()) {
                EXPECT_FALSE(shown[i].text.contains(base_.password));
            }
        }
        // Without the reporting database: no usage log and no update check.
        EXPECT_EQ(updateChecks_, c.ksuMissing ? 0 : 1);
        if (!c.ksuMissing) {
            EXPECT_FALSE(loggedVersions().isEmpty());
        }
    }
}

TEST(ButtonDecision, Step5)
{
    struct Case {
        bool ksuFailed, tarvoFailed;
        std::optional<bool> import, edit;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {false, false, true, true},
        {false, true, std::nullopt, true},
        {true, false, std::nullopt, std::nullopt},
        {true, true, false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto d = data::buttonDecision(c.ksuFailed, c.tarvoFailed);
        EXPECT_EQ(d.importEnabled, c.import) << c.ksuFailed << c.tarvoFailed;
        EXPECT_EQ(d.editEnabled, c.edit) << c.ksuFailed << c.tarvoFailed;
    }
}

TEST_P(ConnectionStepTest, NoSettingsFileUsesTheBuiltInPlaces)
{
    const auto out = run();
    EXPECT_TRUE(out.reportingFailed);
    EXPECT_TRUE(out.loanAccountingFailed);
    EXPECT_EQ(view_.caption, "");
    const auto& shown = prompter_.shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.startsWith(errorText("localhost", "c:\\TarvoRS\\BazaDanych\\baza.fdb") + "\r"));
    EXPECT_TRUE(shown[1].text.startsWith(errorText("", "c:\\fundacja\\bazadanych\\fundacja.fdb") + "\r"));
    EXPECT_EQ(updateChecks_, 0);
}

// TR.ini as Windows editors save it: both databases open, whatever the encoding and line ends.
TEST_P(ConnectionStepTest, TrIniInEveryEncodingAndLineEnd)
{
    const QString lines = "[Settings]\nHost=" + host() + "\nPath_ksu=\"" + ksuPath_ + "\"\nPath=" + tarvoPath_
                          + "\nuser=" + base_.user + "\npassword='" + base_.password + "'\n";
    struct Form {
        const char* name;
        QByteArray bytes;
    };
    QString cr = lines;
    cr.replace('\n', '\r');
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : QString(cr)) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    for (const Form& f : {Form{"utf16LittleEndianCr", le}, Form{"utf16BigEndianCr", be},
                          Form{"utf8WithMarkCr", "\xEF\xBB\xBF" + cr.toUtf8()}}) {
        SCOPED_TRACE(f.name);
        QFile ini(dir_.filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(f.bytes);
        ini.close();
        prompter_.clear();
        const auto out = run();
        EXPECT_FALSE(out.reportingFailed);
        EXPECT_FALSE(out.loanAccountingFailed);
        EXPECT_TRUE(prompter_.shown().empty()) << prompter_.shown().front().text.toStdString();
        session_.db.disconnectAll();
    }
}

// A TR.ini that yields nothing is named before the errors its defaults then give.
TEST_P(ConnectionStepTest, ASettingsFileThatYieldsNothingIsSaidFirst)
{
    QFile ini(dir_.filePath("TR.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Ustawienia]\r\nHost=serwer\r\n");
    ini.close();
    run();
    const auto& shown = prompter_.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, Kind::Warning);
    EXPECT_EQ(shown[0].caption, "Plik ustawień");
    EXPECT_TRUE(shown[0].text.contains(dir_.filePath("TR.ini"))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[0].text.contains("nie znaleziono w nim żadnego ustawienia")) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[1].text.startsWith(errorText("localhost", "c:\\TarvoRS\\BazaDanych\\baza.fdb")));
}

TEST_P(ConnectionStepTest, SameVersionAsLastStartGivesNoNotice)
{
    seedLog("Prog 1.16.5");
    writeGoodIni();
    run();
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_EQ(loggedVersions(), QStringList({"Prog 0.9", "Prog 1.16.5", "Prog 1.16.5"}));
}

TEST_P(ConnectionStepTest, DifferentLastVersionIsNoticedWithBoth)
{
    seedLog("Prog 1.16.4");
    writeGoodIni();
    run();
    const auto& shown = prompter_.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, Kind::Warning);
    EXPECT_EQ(shown[0].caption, "Zmiana wersji");
    EXPECT_EQ(shown[0].text, QString::fromUtf8("Zmieniono wersję programu od ostatniego logowania\rPoprzednia to: "
                                               "Prog 1.16.4\rAktualna to: Prog 1.16.5"));
    EXPECT_EQ(updateChecks_, 1);
    // The new row is committed: another connection sees it.
    fb::ConnectParams p = base_;
    p.path = ksuPath_;
    fb::Database other;
    other.attach(p);
    fb::Transaction tr(other);
    fb::Query q(tr, "select count(*) from logowanie where wersja = 'Prog 1.16.5'");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);
}

TEST_P(ConnectionStepTest, FailingUsageLogEndsTheStepBeforeTheUpdateCheck)
{
    {
        fb::ConnectParams p = base_;
        p.path = ksuPath_;
        fb::Database db;
        db.attach(p);
        db.executeImmediate("drop table logowanie");
    }
    writeGoodIni();
    try {
        run();
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains("LOGOWANIE")) << e.message().toStdString();
    }
    EXPECT_EQ(view_.caption, "..");
    EXPECT_EQ(updateChecks_, 0);
}

// The program ending while the step runs (here: right after the reporting database opened): the
// step goes no further, so the worker ends without another connection, log row or check.
TEST_P(ConnectionStepTest, StopEndsTheStepWhereItIs)
{
    writeGoodIni();
    view_.onCaption = [this] { session_.stop.request_stop(); };
    run();
    EXPECT_EQ(view_.caption, ".");
    EXPECT_TRUE(session_.db.ksuConnected());
    EXPECT_FALSE(session_.db.tarvoConnected());
    EXPECT_EQ(view_.buttonCalls, 0);
    EXPECT_TRUE(loggedVersions().isEmpty());
    EXPECT_EQ(updateChecks_, 0);
    EXPECT_TRUE(prompter_.shown().empty());
}

// Wrong configured credentials: the server refuses them and the defaults are tried. The
// embedded engine checks no password, so these run against the server only.
class ServerCredentials : public ConnectionStepTest {};

TEST_P(ServerCredentials, WrongConfiguredCredentialsRetryWithTheDefaults)
{
    writeIni({"Path_ksu=" + ksuPath_, "Path=" + tarvoPath_, "user=" + base_.user, "password=zle-haslo"});
    const auto out = run();
    EXPECT_FALSE(out.reportingFailed);
    EXPECT_FALSE(out.loanAccountingFailed);
    // One dot for the reporting database, two for the retried loan-accounting one.
    EXPECT_EQ(view_.caption, "...");
    EXPECT_TRUE(prompter_.shown().empty());
    EXPECT_EQ(session_.db.tarvo.params().password, defaults_.password);
}

TEST_P(ServerCredentials, WrongConfiguredAndDefaultCredentialsFailBoth)
{
    defaults_.password = "inne-zle-haslo";
    writeIni({"Path_ksu=" + ksuPath_, "Path=" + tarvoPath_, "user=" + base_.user, "password=zle-haslo"});
    const auto out = run();
    EXPECT_TRUE(out.reportingFailed);
    EXPECT_TRUE(out.loanAccountingFailed);
    EXPECT_EQ(view_.caption, "");
    const auto& shown = prompter_.shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& s : shown) {
        EXPECT_TRUE(s.text.contains("password")) << s.text.toStdString(); // the engine's reason
        EXPECT_FALSE(s.text.contains("zle-haslo"));
    }
}

const auto kModes = ::testing::Values(Mode::Embedded, Mode::Server);
const auto kModeName = [](const ::testing::TestParamInfo<Mode>& i) {
    return std::string(i.param == Mode::Embedded ? "Embedded" : "Server");
};
INSTANTIATE_TEST_SUITE_P(Modes, ConnectionStepTest, kModes, kModeName);
INSTANTIATE_TEST_SUITE_P(Modes, ConnectionFailureTable, kModes, kModeName);
INSTANTIATE_TEST_SUITE_P(Modes, ServerCredentials, ::testing::Values(Mode::Server), kModeName);

} // namespace

namespace {

// The retry rule alone: which credentials each attempt uses and what comes out.
TEST(AttachWithDefaultsRetry, ConfiguredThenDefaults)
{
    const fb::ConnectParams configured{"h", "/p.fdb", "jan", "haslo1"};
    const data::DeploymentDefaults defaults{"SYSDBA", "haslo2"};
    struct Case {
        int failures; // attempts that fail before one works
        int result; // 0: throws
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}}) {
        std::vector<std::pair<QString, QString>> attempts;
        auto attach = [&](const fb::ConnectParams& p) {
            EXPECT_EQ(p.host, "h");
            EXPECT_EQ(p.path, "/p.fdb");
            attempts.emplace_back(p.user, p.password);
            if (int(attempts.size()) <= c.failures)
                throw fb::Error(QString("proba %1").arg(attempts.size()), 335544472L);
        };
        if (c.result == 0) {
            try {
                data::attachWithDefaultsRetry(configured, defaults, attach);
                ADD_FAILURE() << "no error";
            } catch (const fb::Error& e) {
                EXPECT_EQ(e.message(), "proba 2"); // the retry's reason
            }
        } else {
            EXPECT_EQ(data::attachWithDefaultsRetry(configured, defaults, attach), c.result);
        }
        ASSERT_EQ(int(attempts.size()), std::min(c.failures + 1, 2));
        EXPECT_EQ(attempts[0], std::make_pair(QString("jan"), QString("haslo1")));
        if (attempts.size() > 1) {
            EXPECT_EQ(attempts[1], std::make_pair(QString("SYSDBA"), QString("haslo2")));
        }
    }
}

// A server that was not reached or did not answer in time gets no second attempt: other
// credentials change nothing there, and a second wait would double the time.
TEST(AttachWithDefaultsRetry, NoRetryAfterAServerThatDidNotAnswer)
{
    const fb::ConnectParams configured{"h", "/p.fdb", "jan", "haslo1"};
    int attempts = 0;
    try {
        data::attachWithDefaultsRetry(configured, {"SYSDBA", "haslo2"}, [&](const fb::ConnectParams&) {
            ++attempts;
            throw fb::Error("Serwer bazy danych h:/p.fdb nie odpowiedział w ciągu 10 s.",
                            335544721L); // isc_network_error
        });
        ADD_FAILURE() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.isNetworkError());
    }
    EXPECT_EQ(attempts, 1);
}

TEST(ConnectionErrorText, FixedWordsThenTheReason)
{
    EXPECT_EQ(data::connectionErrorText("localhost", "c:\\a.fdb", ""),
              QString::fromUtf8("Błąd bazy danych programu TarvoRS \rBłąd serwera localhost:c:\\a.fdb"));
    EXPECT_EQ(data::connectionErrorText("", "/a.fdb", "I/O error"),
              QString::fromUtf8("Błąd bazy danych programu TarvoRS \rBłąd serwera :/a.fdb\rI/O error"));
}

} // namespace
