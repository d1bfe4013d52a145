// The start-up check against the update server: is a newer program published, is the component
// dictionary in the reporting database the published one. Speaks only when action is needed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <stdexcept>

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

// The check's HTTP client: plain GETs blocking the calling thread (a local event loop on it),
// Accept "text/html, */*", user agent "Mozilla/3.0 (compatible; Indy Library)", no proxy,
// cookies kept between its requests, redirects not followed (a redirect is a failure, as is any
// status outside 2xx). Lives on the thread that uses it.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The whole body; throws CheckError.
    QByteArray get(const QUrl& url);

private:
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// The decimal digits of a text joined and read as one number: "1.16.5" -> 1165. Throws CheckError
// when there is no digit or the number does not fit a 32-bit integer.
qint32 versionNumber(const QString& text);

// The check itself. Base address from session.settings.updateBaseUrl ("UpdateUrl" in TR.ini,
// ending with '/'); an empty address means no check and no message. Downloads
// "pliki/test/Wersja.txt" and "pliki/test/Slownik.txt" into the data folder of
// session.folders, reads them back and warns about a newer version, a stale dictionary, or a failure
// (once, then the check ends). Reads the dictionary through a statement object of its own on
// the reporting transaction. Blocks the calling thread, including while each message is shown.
void runUpdateCheck(data::Session& session, core::Prompter& prompter);
// The same with the session's own prompter.
void runUpdateCheck(data::Session& session);

// The check as the connection step's last step (ConnectionOptions::updateCheck), with the
// session's prompter, or with the prompter the step itself uses on its worker thread.
std::function<void(data::Session&)> updateCheckHook();
std::function<void(data::Session&)> updateCheckHook(core::Prompter& prompter);

} // namespace online
