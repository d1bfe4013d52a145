// The start-up update and dictionary check against an HTTP server started by the test on
// 127.0.0.1 and a real reporting database.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <functional>
#include <vector>

#include <sys/resource.h>

#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "online/HttpTestServer.h"
#include "online/UpdateCheck.h"
#include "support/RecordingPrompter.h"
#include "support/ReportingDb.h"

namespace {

using testsupport::HttpTestServer;

const QString kNewer = QStringLiteral("Nowsza wersja programu");
const QString kStale = QStringLiteral("Niaktualny słownik");
const QString kOffline = QStringLiteral("Brak połączenia z internetem");
const QString kFileFailed = QStringLiteral("Sprawdzenie aktualizacji");
const QString kFileFailedText =
    QStringLiteral("Sprawdzenie aktualizacji przerwano; poprzednia kopia pliku została bez zmian.");

// Published dictionary: three records, one with Polish letters (Windows-1250 bytes).
const QByteArray kPublished = "Fundusz\r\n1\r\n0\r\n0\r\n"
                              "Po\xBFyczki\r\n2\r\n1\r\n1\r\n"
                              "Dotacja\r\n3\r\n1\r\n3\r\n";
const std::vector<QString> kPublishedNames = {QStringLiteral("Fundusz"), QStringLiteral("Pożyczki"),
                                              QStringLiteral("Dotacja")};

struct CheckFixture : testsupport::ReportingSession {
    QTemporaryDir home;
    HttpTestServer server;

    CheckFixture()
    {
        session.folders = data::ProgramFolders::portableIn(home.path());
        session.settings.updateBaseUrl = server.baseUrl();
        publish("1.16.5\r\n", kPublished);
    }

    void publish(const QByteArray& version, const QByteArray& dictionary)
    {
        server.set("/pliki/test/Wersja.txt", {200, version, {}});
        server.set("/pliki/test/Slownik.txt", {200, dictionary, {}});
    }

    // The database dictionary: names in code order (codes 1, 2, ...).
    void storeNames(const std::vector<QString>& names)
    {
        fb::Query q(session.db.reporting(),
                    QStringLiteral("insert into Slowniki (Nazwa,Kod,Grupa,Rodzaj) values (:d0,:d1,0,0)"));
        for (size_t i = 0; i < names.size(); ++i) {
            q.bindText(0, names[i]).bindInt(1, qint64(i) + 1);
            q.execute();
        }
        session.db.commitReporting();
    }

    std::vector<QString> captions() const
    {
        std::vector<QString> out;
        for (const auto& m : prompter.shown())
            out.push_back(m.caption);
        return out;
    }
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- the version part ----

struct VersionCase {
    const char* name;
    QByteArray firstLine;
    std::vector<QString> captions;
};

class VersionCheckTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheckTest, ComparesJoinedDigits)
{
    const VersionCase& c = GetParam();
    CheckFixture f;
    f.storeNames(kPublishedNames);
    const QByteArray published = c.firstLine + "\r\nnotatki 9.9.9.9.9\r\n";
    f.publish(published, kPublished);

    online::runUpdateCheck(f.session, f.prompter);

    EXPECT_EQ(f.captions(), c.captions);
    EXPECT_EQ(fileBytes(f.home.filePath(QStringLiteral("Wersja.txt"))), published);
    if (c.captions == std::vector<QString>{kNewer}) {
        EXPECT_EQ(f.prompter.shown()[0].text, QStringLiteral("Znaleziono nowszą wersje programu na stronie ")
                                                  + f.server.baseUrl()
                                                  + QStringLiteral("pliki/sprawozdawczosc/TarvoRS.exe "));
    }
    // A version line that cannot be read ends the check before the dictionary.
    EXPECT_EQ(f.server.requested("/pliki/test/Slownik.txt"), c.captions != std::vector<QString>{kOffline});
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionCheckTest,
                         ::testing::Values(VersionCase{"same", "1.16.5", {}}, VersionCase{"newer", "1.16.6", {kNewer}},
                                           VersionCase{"fewerDigitsIsOlder", "1.17", {}},
                                           VersionCase{"wordAndThreeParts", "Wersja 2.0.0", {}},
                                           VersionCase{"fourParts", "2.0.0.0", {kNewer}},
                                           VersionCase{"noDigits", "brak", {kOffline}},
                                           VersionCase{"emptyFile", "", {kOffline}},
                                           VersionCase{"tooManyDigits", "2147.483.648", {kOffline}},
                                           VersionCase{"largestNumber", "2147.483.647", {kNewer}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the dictionary part ----

struct DictionaryCase {
    const char* name;
    std::vector<QString> database; // names in code order
    std::vector<QString> captions;
};

class DictionaryCheckTest : public ::testing::TestWithParam<DictionaryCase> {};

TEST_P(DictionaryCheckTest, ComparesNamesInCodeOrderWithRecordsInFileOrder)
{
    const DictionaryCase& c = GetParam();
    CheckFixture f;
    f.storeNames(c.database);

    online::runUpdateCheck(f.session, f.prompter);

    EXPECT_EQ(f.captions(), c.captions);
    EXPECT_EQ(fileBytes(f.home.filePath(QStringLiteral("Slownik.txt"))), kPublished);
    if (!c.captions.empty()) {
        EXPECT_EQ(f.prompter.shown()[0].text,
                  QStringLiteral("Słownik składników kapitału pożyczkowego jest nieaktualny !\r"
                                 "Proszę pobrać aktualny słownik z ")
                      + f.server.baseUrl() + QStringLiteral("pliki/test/Slownik.txt"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryCheckTest,
    ::testing::Values(
        DictionaryCase{"equal", kPublishedNames, {}},
        DictionaryCase{
            "misspelt", {QStringLiteral("Fundusz"), QStringLiteral("Pozyczki"), QStringLiteral("Dotacja")}, {kStale}},
        DictionaryCase{
            "caseCounts", {QStringLiteral("fundusz"), QStringLiteral("Pożyczki"), QStringLiteral("Dotacja")}, {kStale}},
        DictionaryCase{"trailingSpaceCounts",
                       {QStringLiteral("Fundusz"), QStringLiteral("Pożyczki "), QStringLiteral("Dotacja")},
                       {kStale}},
        DictionaryCase{
            "moved", {QStringLiteral("Fundusz"), QStringLiteral("Dotacja"), QStringLiteral("Pożyczki")}, {kStale}},
        DictionaryCase{"fewerRows", {QStringLiteral("Fundusz"), QStringLiteral("Pożyczki")}, {}},
        DictionaryCase{"emptyDictionary", {}, {}},
        DictionaryCase{
            "moreRows",
            {QStringLiteral("Fundusz"), QStringLiteral("Pożyczki"), QStringLiteral("Dotacja"), QStringLiteral("Nowy")},
            {kStale}}),
    [](const auto& p) { return std::string(p.param.name); });

// More records than any fixed table would hold: names far down the file still count.
TEST(DictionaryCheckTest, LongDictionaryIsComparedToTheEnd)
{
    CheckFixture f;
    std::vector<QString> names;
    QByteArray file;
    for (int i = 1; i <= 40; ++i) {
        names.push_back(QStringLiteral("Składnik %1").arg(i));
        file += "Sk\xB3"
                "adnik "
                + QByteArray::number(i) + "\n" + QByteArray::number(i) + "\n0\n1\n";
    }
    f.publish("1.16.5", file);
    f.storeNames(names);
    online::runUpdateCheck(f.session, f.prompter);
    EXPECT_TRUE(f.captions().empty());

    f.prompter.clear();
    names[35] = QStringLiteral("Inny");
    fb::Query q(f.session.db.reporting(), QStringLiteral("update Slowniki set Nazwa = 'Inny' where Kod = 36"));
    q.execute();
    f.session.db.commitReporting();
    online::runUpdateCheck(f.session, f.prompter);
    EXPECT_EQ(f.captions(), std::vector<QString>{kStale});
}

// ---- failures ----

TEST(UpdateCheckFailureTest, UnreachableServerGivesExactlyOneMessage)
{
    CheckFixture f;
    f.session.settings.updateBaseUrl = QStringLiteral("http://127.0.0.1:%1/").arg(HttpTestServer::closedPort());
    online::runUpdateCheck(f.session, f.prompter);
    ASSERT_EQ(f.captions(), std::vector<QString>{kOffline});
    EXPECT_EQ(f.prompter.shown()[0].text,
              QStringLiteral("Brak dostępu do internetu.\rProszę osobiście sprawdzić aktualizację oprogramowania."));
    EXPECT_EQ(f.prompter.shown()[0].kind, testsupport::RecordingPrompter::Kind::Warning);
}

struct FailureCase {
    const char* name;
    QByteArray path; // the file that fails
    HttpTestServer::Response response;
    std::vector<QString> captions;
};

class UpdateCheckHttpFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateCheckHttpFailureTest, StatusOtherThanSuccessEndsTheCheck)
{
    const FailureCase& c = GetParam();
    CheckFixture f;
    f.storeNames({QStringLiteral("Inna nazwa")}); // would be stale if the check got that far
    f.publish("1.16.6", kPublished);
    f.server.set("/elsewhere.txt", {200, "1.16.5", {}});
    f.server.set(c.path, c.response);

    online::runUpdateCheck(f.session, f.prompter);

    EXPECT_EQ(f.captions(), c.captions);
    EXPECT_FALSE(f.server.requested("/elsewhere.txt")); // a redirect is not followed
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheckHttpFailureTest,
    ::testing::Values(
        FailureCase{"versionNotFound", "/pliki/test/Wersja.txt", {404, "nie ma", {}}, {kOffline}},
        FailureCase{
            "versionRedirected", "/pliki/test/Wersja.txt", {302, "", "Location: /elsewhere.txt\r\n"}, {kOffline}},
        FailureCase{"versionServerError", "/pliki/test/Wersja.txt", {500, "1.16.6", {}}, {kOffline}},
        FailureCase{
            "dictionaryNotFoundAfterTheVersionMessage", "/pliki/test/Slownik.txt", {404, "", {}}, {kNewer, kOffline}},
        FailureCase{"dictionaryRedirected",
                    "/pliki/test/Slownik.txt",
                    {301, "", "Location: /elsewhere.txt\r\n"},
                    {kNewer, kOffline}}),
    [](const auto& p) { return std::string(p.param.name); });

// A folder of the program that cannot be written is no fault of the internet: the message says
// which folder.
TEST(UpdateCheckFailureTest, FolderThatCannotBeWrittenIsAFailureThatNamesIt)
{
    CheckFixture f;
    f.storeNames(kPublishedNames);
    // A folder that cannot be made: its parent is a file.
    QFile blocker(f.home.filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.session.folders = data::ProgramFolders::portableIn(f.home.filePath(QStringLiteral("plik/folder")));
    online::runUpdateCheck(f.session, f.prompter);
    ASSERT_EQ(f.captions(), std::vector<QString>{kFileFailed});
    EXPECT_EQ(f.prompter.shown()[0].text, QStringLiteral("Nie można utworzyć folderu ")
                                              + f.home.filePath(QStringLiteral("plik/folder")) + QStringLiteral("\r")
                                              + kFileFailedText);
}

// A full disk while the dictionary is saved, short of root: the file size limit of this process
// below the new file's size (SIGXFSZ ignored, so the write fails instead of killing it; no
// database is attached, the check ends before it reads one). The good earlier copy stays byte
// for byte and nothing else is left in the folder; the message names the file, not the internet.
TEST(UpdateCheckFailureTest, FullDiskKeepsTheEarlierCopiesWholeAndSaysWhatFailed)
{
    QTemporaryDir home;
    HttpTestServer server;
    testsupport::RecordingPrompter prompter;
    data::Session session;
    session.folders = data::ProgramFolders::portableIn(home.path());
    session.settings.updateBaseUrl = server.baseUrl();
    QByteArray published;
    for (int r = 0; published.size() < 60000; ++r)
        published += "Sk\xB3"
                     "adnik "
                     + QByteArray::number(r) + "\r\n" + QByteArray::number(r + 1) + "\r\n0\r\n1\r\n";
    server.set("/pliki/test/Wersja.txt", {200, "1.16.5\r\n", {}});
    server.set("/pliki/test/Slownik.txt", {200, published, {}});
    const QByteArray earlier = QByteArray(40960, 'x');
    const QString dictionary = home.filePath(QStringLiteral("Slownik.txt"));
    {
        QFile f(dictionary);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }

    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = 12288;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    online::runUpdateCheck(session, prompter);
    limit.rlim_cur = soft;
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &before, nullptr);

    EXPECT_EQ(fileBytes(dictionary), earlier);
    EXPECT_EQ(fileBytes(home.filePath(QStringLiteral("Wersja.txt"))), QByteArray("1.16.5\r\n"));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("Slownik.txt"), QStringLiteral("Wersja.txt")}));
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].caption, kFileFailed);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith(QStringLiteral("Nie można zapisać pliku ") + dictionary + ": "))
        << prompter.shown()[0].text.toStdString();
    EXPECT_TRUE(prompter.shown()[0].text.endsWith(QStringLiteral("\r") + kFileFailedText))
        << prompter.shown()[0].text.toStdString();
}

TEST(UpdateCheckFailureTest, DatabaseErrorAfterTheDownloadsIsAFailure)
{
    CheckFixture f;
    f.publish("1.16.6", kPublished);
    {
        fb::Query drop(f.session.db.reporting(), QStringLiteral("drop table SLOWNIKI"));
        drop.execute();
        f.session.db.commitReporting();
    }
    online::runUpdateCheck(f.session, f.prompter);
    EXPECT_EQ(f.captions(), (std::vector<QString>{kNewer, kOffline}));
    EXPECT_TRUE(f.server.requested("/pliki/test/Slownik.txt"));
}

// Whoever may write the program folder may plant Wersja.txt and Slownik.txt as links to another
// file, or to a name where none is yet: the check replaces the links with the files it saved and
// never writes (or creates) what they point at.
TEST(UpdateCheckTest, LinksInTheProgramFolderAreReplacedNeverWrittenThrough)
{
    CheckFixture f;
    f.storeNames(kPublishedNames);
    QTemporaryDir elsewhere;
    const QString other = elsewhere.filePath(QStringLiteral("cudzy.txt"));
    {
        QFile o(other);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write("cudzy plik");
    }
    const QString missing = elsewhere.filePath(QStringLiteral("nowy.txt"));
    const struct {
        const char* name;
        QString target;
        QByteArray published;
    } links[] = {{"Wersja.txt", other, "1.16.5\r\n"}, {"Slownik.txt", missing, kPublished}};
    for (const auto& l : links)
        ASSERT_TRUE(QFile::link(l.target, f.home.filePath(QString::fromLatin1(l.name))));

    online::runUpdateCheck(f.session, f.prompter);

    EXPECT_TRUE(f.prompter.shown().empty());
    for (const auto& l : links) {
        SCOPED_TRACE(l.name);
        const QFileInfo saved(f.home.filePath(QString::fromLatin1(l.name)));
        EXPECT_FALSE(saved.isSymLink());
        EXPECT_EQ(fileBytes(saved.filePath()), l.published);
    }
    EXPECT_EQ(fileBytes(other), QByteArray("cudzy plik"));
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(UpdateCheckTest, EmptyAddressMeansNoCheck)
{
    CheckFixture f;
    f.session.settings.updateBaseUrl.clear();
    online::runUpdateCheck(f.session, f.prompter);
    EXPECT_TRUE(f.prompter.shown().empty());
    EXPECT_TRUE(f.server.requests().empty());
    EXPECT_FALSE(QFile::exists(f.home.filePath(QStringLiteral("Wersja.txt"))));
}

TEST(UpdateCheckTest, RequestsCarryTheClientHeadersAndKeepCookies)
{
    CheckFixture f;
    f.storeNames(kPublishedNames);
    f.server.set("/pliki/test/Wersja.txt", {200, "1.16.5", "Set-Cookie: sesja=42; Path=/\r\n"});
    online::runUpdateCheck(f.session, f.prompter);
    ASSERT_EQ(f.server.requests().size(), 2u);
    EXPECT_EQ(f.server.requests()[0].path, QByteArray("/pliki/test/Wersja.txt"));
    EXPECT_EQ(f.server.requests()[1].path, QByteArray("/pliki/test/Slownik.txt"));
    EXPECT_EQ(f.server.requests()[1].header("Cookie"), QByteArray("sesja=42"));
    for (const auto& r : f.server.requests()) {
        EXPECT_EQ(r.header("Accept"), QByteArray("text/html, */*"));
        EXPECT_EQ(r.header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
        EXPECT_TRUE(r.head.startsWith("GET "));
    }
}

// The connection step runs the check on its worker thread, with the prompter it uses there,
// while the server (like the window) lives on the main thread.
TEST(UpdateCheckTest, RunsOnAWorkerThreadWithTheStepsPrompter)
{
    CheckFixture f;
    f.storeNames({QStringLiteral("Stara nazwa")});
    f.publish("1.16.6", kPublished);
    testsupport::RecordingPrompter workerPrompter;
    const auto hook = online::updateCheckHook(workerPrompter);
    std::unique_ptr<QThread> worker(QThread::create([&] { hook(f.session); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    ASSERT_EQ(workerPrompter.shown().size(), 2u);
    EXPECT_EQ(workerPrompter.shown()[0].caption, kNewer);
    EXPECT_EQ(workerPrompter.shown()[1].caption, kStale);
    EXPECT_TRUE(f.prompter.shown().empty());
}

// ---- limits: a server that stalls or sends too much ends the check as a failure ----

using Mode = HttpTestServer::Mode;
constexpr qint64 kMiB = 1024 * 1024;

// Processes events (the server lives on this thread) until `done` or the time is up.
bool serveUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct LimitCase {
    const char* name;
    HttpTestServer::Response version; // the answer for Wersja.txt
    online::HttpLimits limits;
    qint64 atLeastMs; // the check must not end before the limit that applies
    qint64 atMostMs;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.name;
}

class UpdateCheckLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(UpdateCheckLimitTest, EndsAsAFailureInBoundedTime)
{
    const LimitCase& c = GetParam();
    CheckFixture f;
    f.storeNames(kPublishedNames);
    f.server.set("/pliki/test/Wersja.txt", c.version);

    // On a worker thread as in the program, so that a check without limits fails here instead of
    // hanging the test: it is then stopped.
    std::atomic<bool> finished = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        online::runUpdateCheck(f.session, f.prompter, c.limits);
        finished = true;
    }));
    QElapsedTimer t;
    t.start();
    worker->start();
    const bool inTime = serveUntil([&] { return finished.load(); }, int(c.atMostMs));
    const qint64 elapsed = t.elapsed();
    if (!inTime)
        f.session.stop.request_stop();
    serveUntil([&] { return finished.load(); }, 5000);
    worker->wait();

    EXPECT_TRUE(inTime) << "still running after " << c.atMostMs << " ms";
    EXPECT_GE(elapsed, c.atLeastMs);
    EXPECT_EQ(f.captions(), std::vector<QString>{kOffline});
    EXPECT_FALSE(f.server.requested("/pliki/test/Slownik.txt"));
    // An endless body is cut off near the size limit, not read to the end.
    EXPECT_LT(f.server.bodyBytesSent(), 32 * kMiB);
}

const online::HttpLimits kShort{300, 300, kMiB};
const online::HttpLimits kDefault{};

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateCheckLimitTest,
    ::testing::Values(
        LimitCase{"silentServer", {200, "", {}, Mode::Silent}, kShort, 250, 3000},
        LimitCase{"stallAfterHeaders", {200, "1.16.6\r\n", {}, Mode::StallAfterHeaders, 8}, kShort, 250, 3000},
        LimitCase{"stallWithoutLength", {200, "1.16.6\r\n", {}, Mode::StallAfterHeaders}, kShort, 250, 3000},
        // A byte every 50 ms never stalls: the total limit ends it.
        LimitCase{"dripBeyondTheTotal", {200, "", {}, Mode::Drip}, {300, 400, kMiB}, 350, 3000},
        // The size limits act at once, long before the ten-second time limits.
        // Refused on the declared length alone: the body never comes.
        LimitCase{"declaredTooLarge", {200, "", {}, Mode::StallAfterHeaders, 300 * kMiB}, kDefault, 0, 2000},
        LimitCase{"countedTooLarge", {200, "", {}, Mode::Flood}, kDefault, 0, 2000},
        LimitCase{"oneByteOverTheLimit", {200, "1.16.5\r\n" + QByteArray(kMiB - 7, ' ')}, kDefault, 0, 2000}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UpdateCheckLimitTest, BodyOfExactlyTheLimitIsAccepted)
{
    CheckFixture f;
    f.storeNames(kPublishedNames);
    const QByteArray version = "1.16.6\r\n" + QByteArray(kMiB - 8, ' ');
    ASSERT_EQ(version.size(), kMiB);
    f.publish(version, kPublished);
    online::runUpdateCheck(f.session, f.prompter, kDefault);
    EXPECT_EQ(f.captions(), std::vector<QString>{kNewer});
    EXPECT_EQ(fileBytes(f.home.filePath(QStringLiteral("Wersja.txt"))).size(), kMiB);
}

TEST(UpdateCheckLimitTest, StalledDictionaryAfterTheVersionMessageIsAFailure)
{
    CheckFixture f;
    f.storeNames(kPublishedNames);
    f.publish("1.16.6", kPublished);
    f.server.set("/pliki/test/Slownik.txt", {200, kPublished, {}, Mode::StallAfterHeaders, kPublished.size()});
    online::runUpdateCheck(f.session, f.prompter, kShort);
    EXPECT_EQ(f.captions(), (std::vector<QString>{kNewer, kOffline}));
}

struct EnvironmentCase {
    const char* name;
    QByteArray value; // empty: unset
    int expectedMs;
};

class HttpLimitsEnvironmentTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(HttpLimitsEnvironmentTest, ShortensBothTimeLimits)
{
    const EnvironmentCase& c = GetParam();
    if (c.value.isEmpty())
        qunsetenv("TARVORS_UPDATE_TIMEOUT_MS");
    else
        qputenv("TARVORS_UPDATE_TIMEOUT_MS", c.value);
    const online::HttpLimits limits = online::HttpLimits::fromEnvironment();
    qunsetenv("TARVORS_UPDATE_TIMEOUT_MS");
    EXPECT_EQ(limits.connectMs, c.expectedMs);
    EXPECT_EQ(limits.transferMs, c.expectedMs);
    EXPECT_EQ(limits.maxBytes, kMiB);
}

INSTANTIATE_TEST_SUITE_P(Cases, HttpLimitsEnvironmentTest,
                         ::testing::Values(EnvironmentCase{"unset", "", 10000}, EnvironmentCase{"set", "250", 250},
                                           EnvironmentCase{"notANumber", "krótko", 10000},
                                           EnvironmentCase{"zero", "0", 10000}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the program ending: the check stops at once and says nothing ----

TEST(UpdateCheckStopTest, StopDuringAStalledDownloadEndsTheCheckAtOnceWithoutAMessage)
{
    CheckFixture f;
    f.storeNames({QStringLiteral("Stara nazwa")});
    f.server.set("/pliki/test/Wersja.txt", {200, "1.16.6\r\n", {}, Mode::StallAfterHeaders, 8});
    testsupport::RecordingPrompter workerPrompter;
    std::atomic<bool> finished = false;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        online::runUpdateCheck(f.session, workerPrompter, kDefault);
        finished = true;
    }));
    worker->start();
    ASSERT_TRUE(serveUntil([&] { return f.server.requested("/pliki/test/Wersja.txt"); }, 5000));
    QThread::msleep(100); // well inside the download: headers sent, body stalled

    QElapsedTimer t;
    t.start();
    f.session.stop.request_stop(); // as the window does when it closes, from another thread
    EXPECT_TRUE(serveUntil([&] { return finished.load(); }, 5000));
    EXPECT_LT(t.elapsed(), 1000);
    worker->wait();
    EXPECT_TRUE(workerPrompter.shown().empty());
    EXPECT_TRUE(f.prompter.shown().empty());
    EXPECT_FALSE(f.server.requested("/pliki/test/Slownik.txt"));
    EXPECT_TRUE(serveUntil([&] { return f.server.closedConnections() == 1; }, 2000)) << "the download was not aborted";
}

TEST(UpdateCheckStopTest, StopBeforeTheCheckAsksNothing)
{
    CheckFixture f;
    f.publish("1.16.6", kPublished);
    f.session.stop.request_stop();
    online::runUpdateCheck(f.session, f.prompter, kDefault);
    EXPECT_TRUE(f.server.requests().empty());
    EXPECT_TRUE(f.prompter.shown().empty());
}

TEST(VersionNumberTest, JoinsDigitsAndRejectsWhatIsNotANumber)
{
    EXPECT_EQ(online::versionNumber(QStringLiteral("Prog 1.16.5")), 1165);
    EXPECT_EQ(online::versionNumber(QStringLiteral("v0.0.7")), 7);
    EXPECT_EQ(online::versionNumber(QStringLiteral("2147483647")), 2147483647);
    EXPECT_THROW(online::versionNumber(QStringLiteral("2147483648")), online::CheckError);
    EXPECT_THROW(online::versionNumber(QStringLiteral("wersja")), online::CheckError);
}

} // namespace
