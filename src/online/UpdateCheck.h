// The start-up check against the update server: is a newer program published, is the component
// dictionary in the reporting database the published one. Speaks only when action is needed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>

class QNetworkAccessManager;

namespace core {
class Prompter;
}
namespace data {
struct Session;
}

namespace online {

// Any failure of the check: no connection, an HTTP error status, a redirect, a file that cannot
// be written or read, a version line without a usable number.
struct CheckError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Limits of one download: a server that stalls or sends too much can never hold the program.
struct HttpLimits {
    int connectMs = 10000; // from the request to the answer's headers
    int transferMs = 10000; // the body: no byte for this long, or all of it taking longer
    qint64 maxBytes = qint64(1024) * 1024; // a longer body (declared or counted) is refused at once

    // The defaults, both time limits replaced by TARVORS_UPDATE_TIMEOUT_MS (milliseconds) when set:
    // tests that start the program as a process shorten them so.
    static HttpLimits fromEnvironment();
};

// The check's HTTP client: plain GETs blocking the calling thread (a local event loop on it),
// Accept "text/html, */*", user agent "Mozilla/3.0 (compatible; Indy Library)", no proxy,
// cookies kept between its requests, redirects not followed (a redirect is a failure, as is any
// status outside 2xx). Lives on the thread that uses it; `stop` may be requested from any thread.
class HttpClient {
public:
    explicit HttpClient(HttpLimits limits = {}, std::stop_token stop = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The whole body. Throws CheckError (also for a time or size limit), or core::Cancelled at
    // once when `stop` is requested, before or during the download.
    QByteArray get(const QUrl& url);

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
    HttpLimits limits_;
    std::stop_token stop_;
};

// The decimal digits of a text joined and read as one number: "1.16.5" -> 1165. Throws CheckError
// when there is no digit or the number does not fit a 32-bit integer.
qint32 versionNumber(const QString& text);

// The check itself. Base address from session.settings.updateBaseUrl ("UpdateUrl" in TR.ini,
// ending with '/'); an empty address means no check and no message. Downloads
// "pliki/test/Wersja.txt" and "pliki/test/Slownik.txt" into the data folder of
// session.folders, each written whole or not at all (an earlier copy stays when the new one cannot
// be written), reads them back and warns about a newer version, a stale dictionary, or a failure
// (once, then the check ends; a time or size limit is a failure). A file that cannot be written or
// read is told as what it is ("Sprawdzenie aktualizacji": the file and the system's reason);
// any other failure as no access to the internet. Reads the dictionary through a
// statement object of its own on the reporting transaction. Blocks the calling thread, including
// while each message is shown. Once session.stop is requested it ends at once and says nothing.
void runUpdateCheck(data::Session& session, core::Prompter& prompter, const HttpLimits& limits);
// The same with HttpLimits::fromEnvironment().
void runUpdateCheck(data::Session& session, core::Prompter& prompter);

// The check as the connection step's last step (ConnectionOptions::updateCheck), telling through
// `prompter` (the one the step uses on its worker thread).
std::function<void(data::Session&)> updateCheckHook(core::Prompter& prompter);

} // namespace online
