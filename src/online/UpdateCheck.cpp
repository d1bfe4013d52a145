#include "online/UpdateCheck.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <limits>
#include <memory>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Formats.h"
#include "core/Progress.h"
#include "core/Prompter.h"
#include "data/DictionaryLoad.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "fb/Fb.h"

namespace online {

namespace {

// Line break inside message texts, as every message of the program writes it.
const QString kBreak = QStringLiteral("\r");
const QString kFileFailedCaption = QStringLiteral("Sprawdzenie aktualizacji");
const QString kFileFailedText =
    QStringLiteral("Sprawdzenie aktualizacji przerwano; poprzednia kopia pliku została bez zmian.");

QString fileIn(const QString& dir, const QString& name)
{
    return dir.isEmpty() ? name : dir + QLatin1Char('/') + name;
}

// A file of the program folder that cannot be written or read back: no fault of the internet.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Whole or not at all: a full disk or a folder that cannot be written leaves the earlier copy.
void saveFile(const QString& path, const QByteArray& bytes)
{
    try {
        core::AtomicFile::writeWhole(path, bytes);
    } catch (const std::runtime_error& e) {
        throw FileError(e.what());
    }
}

// The saved copy read back as text, so that what is compared is what the user can load.
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Nie można odczytać pliku %1: %2")
                            .arg(QDir::toNativeSeparators(path), f.errorString())
                            .toStdString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Nie można odczytać pliku %1: %2")
                            .arg(QDir::toNativeSeparators(path), f.errorString())
                            .toStdString());
    return data::dictionaryFileLines(bytes);
}

QByteArray download(HttpClient& http, const QString& base, const QString& relative, const QString& localPath)
{
    QByteArray body = http.get(QUrl(base + relative));
    saveFile(localPath, body);
    return body;
}

} // namespace

HttpLimits HttpLimits::fromEnvironment()
{
    HttpLimits limits;
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TARVORS_UPDATE_TIMEOUT_MS", &ok);
    if (ok && ms > 0) {
        limits.connectMs = ms;
        limits.transferMs = ms;
    }
    return limits;
}

HttpClient::HttpClient(HttpLimits limits, std::stop_token stop)
    : manager_(std::make_unique<QNetworkAccessManager>()), limits_(limits), stop_(std::move(stop))
{
    manager_->setProxy(QNetworkProxy::NoProxy);
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpClient::~HttpClient() = default;

QByteArray HttpClient::get(const QUrl& url)
{
    if (stop_.stop_requested())
        throw core::Cancelled();
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QByteArray body;
    std::string failure; // why the download was cut short
    std::unique_ptr<QNetworkReply> reply(manager_->get(request));
    QNetworkReply* r = reply.get();
    // Qt keeps no more than this unread, so a huge body never piles up before it is counted.
    r->setReadBufferSize(qint64(64) * 1024);
    auto fail = [&](const std::string& why) {
        if (failure.empty())
            failure = why;
        r->abort();
    };
    QTimer answerTimer; // until the headers
    QTimer idleTimer; // since the last bytes
    QTimer totalTimer; // the whole body
    for (QTimer* t : {&answerTimer, &idleTimer, &totalTimer})
        t->setSingleShot(true);
    QObject::connect(&answerTimer, &QTimer::timeout, r, [&] { fail("no answer within the time limit"); });
    QObject::connect(&idleTimer, &QTimer::timeout, r, [&] { fail("transfer stalled"); });
    QObject::connect(&totalTimer, &QTimer::timeout, r, [&] { fail("transfer took too long"); });
    QObject::connect(r, &QNetworkReply::metaDataChanged, r, [&] {
        answerTimer.stop();
        if (!totalTimer.isActive())
            totalTimer.start(limits_.transferMs);
        idleTimer.start(limits_.transferMs);
        const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limits_.maxBytes)
            fail("body too large");
    });
    QObject::connect(r, &QNetworkReply::readyRead, r, [&] {
        idleTimer.start(limits_.transferMs);
        body += r->readAll();
        if (body.size() > limits_.maxBytes)
            fail("body too large");
    });

    QEventLoop loop;
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    {
        // Requested on another thread: the abort is carried out here, inside the loop. The
        // callback is gone before the reply.
        std::stop_callback onStop(stop_, [r] {
            QMetaObject::invokeMethod(
                r, [r] { r->abort(); }, Qt::QueuedConnection);
        });
        answerTimer.start(limits_.connectMs);
        if (!r->isFinished())
            loop.exec();
    }
    if (stop_.stop_requested())
        throw core::Cancelled();
    if (!failure.empty())
        throw CheckError(failure);
    if (r->error() != QNetworkReply::NoError)
        throw CheckError(r->errorString().toStdString());
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw CheckError("HTTP status " + std::to_string(status));
    body += r->readAll();
    if (body.size() > limits_.maxBytes)
        throw CheckError("body too large");
    return body;
}

qint32 versionNumber(const QString& text)
{
    qint64 n = 0;
    bool any = false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        any = true;
        n = n * 10 + (c.unicode() - '0');
        if (n > std::numeric_limits<qint32>::max())
            throw CheckError("version number out of range");
    }
    if (!any)
        throw CheckError("no version number");
    return qint32(n);
}

void runUpdateCheck(data::Session& session, core::Prompter& prompter)
{
    runUpdateCheck(session, prompter, HttpLimits::fromEnvironment());
}

void runUpdateCheck(data::Session& session, core::Prompter& prompter, const HttpLimits& limits)
{
    const QString base = session.settings.updateBaseUrl;
    if (base.isEmpty())
        return;
    const std::stop_token stop = session.stop.get_token();
    const QString home =
        (session.folders.configDir.isEmpty() ? data::ProgramFolders::locate() : session.folders).dataDir;
    // Nothing is said once the program is ending.
    auto warn = [&](const QString& text, const QString& caption) {
        if (stop.stop_requested())
            throw core::Cancelled();
        prompter.warning(text, caption);
    };
    try {
        HttpClient http(limits, stop);
        // An installed program's data folder is made at its first check.
        if (!home.isEmpty() && !QDir().mkpath(home))
            throw FileError(core::cannotCreateFolderText(home).toStdString());
        const QString versionPath = fileIn(home, QStringLiteral("Wersja.txt"));
        download(http, base, QStringLiteral("pliki/test/Wersja.txt"), versionPath);
        const QStringList versionLines = readLines(versionPath);
        const qint32 published = versionNumber(versionLines.isEmpty() ? QString() : versionLines.first());
        const qint32 own = versionNumber(QString::fromLatin1(core::kAppTitle));
        if (published > own)
            warn(QStringLiteral("Znaleziono nowszą wersje programu na stronie ") + base
                     + QStringLiteral("pliki/sprawozdawczosc/TarvoRS.exe") + QStringLiteral(" "),
                 QStringLiteral("Nowsza wersja programu"));

        const QString dictionaryPath = fileIn(home, QStringLiteral("Slownik.txt"));
        download(http, base, QStringLiteral("pliki/test/Slownik.txt"), dictionaryPath);
        const QStringList lines = readLines(dictionaryPath);
        // Name lines only: every fourth line from the first. Rows past the file's records
        // compare with empty names.
        std::vector<QString> names;
        for (qsizetype i = 0; i < lines.size(); i += 4)
            names.push_back(lines[i]);

        if (stop.stop_requested())
            throw core::Cancelled();
        bool upToDate = true;
        {
            fb::Query q(session.db.reporting(), QStringLiteral("select nazwa from slowniki order by kod"));
            q.execute();
            for (size_t k = 0; q.next(); ++k) {
                const QString publishedName = k < names.size() ? names[k] : QString();
                if (q.text(0) != publishedName)
                    upToDate = false;
            }
        }
        if (!upToDate)
            warn(QStringLiteral("Słownik składników kapitału pożyczkowego jest nieaktualny !") + kBreak
                     + QStringLiteral("Proszę pobrać aktualny słownik z ") + base
                     + QStringLiteral("pliki/test/Slownik.txt"),
                 QStringLiteral("Niaktualny słownik"));
    } catch (const core::Cancelled&) {
        return;
    } catch (const FileError& e) {
        if (stop.stop_requested())
            return;
        prompter.warning(QString::fromUtf8(e.what()) + kBreak + kFileFailedText, kFileFailedCaption);
    } catch (...) {
        if (stop.stop_requested())
            return;
        prompter.warning(QStringLiteral("Brak dostępu do internetu.") + kBreak
                             + QStringLiteral("Proszę osobiście sprawdzić aktualizację oprogramowania."),
                         QStringLiteral("Brak połączenia z internetem"));
    }
}

std::function<void(data::Session&)> updateCheckHook(core::Prompter& prompter)
{
    return [&prompter](data::Session& session) { runUpdateCheck(session, prompter); };
}

} // namespace online
