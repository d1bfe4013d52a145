#include "data/Settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "core/Codepage.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

namespace data {

namespace {

// The text of a settings file as Windows editors save it: UTF-16 with its byte-order mark
// ("Unicode", little or big endian), UTF-8 with or without one, else the Polish code page.
QString settingsText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(bytes.mid(2));
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    return utf8.hasError() ? core::decodeWindows1250(body) : text;
}

// A value as GetPrivateProfileString gives it: without one pair of matching quotes around it.
QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// TR.ini is a Windows INI file: values are raw text with backslashes, commas and 8-bit
// characters, which QSettings would treat as escapes and lists. Read it by hand instead.
// Section and key names compare case-insensitively, as Windows does; lines end in CR LF, LF or CR.
class IniSection {
public:
    static IniSection read(const QString& path, const QString& section)
    {
        IniSection out;
        QFile f(path);
        if (!f.exists())
            return out;
        out.exists_ = true;
        if (!f.open(QIODevice::ReadOnly)) {
            out.error_ = f.errorString();
            return out;
        }
        const QString text = settingsText(f.readAll());
        bool inSection = false;
        static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
        for (QString line : text.split(lineEnd)) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (!inSection || eq <= 0)
                continue;
            const QString key = line.left(eq).trimmed().toLower();
            // The first occurrence wins, like GetPrivateProfileString.
            out.values_.emplace(key, unquoted(line.mid(eq + 1).trimmed()));
        }
        return out;
    }

    std::optional<QString> value(const QString& key) const
    {
        const auto it = values_.find(key.toLower());
        if (it == values_.end())
            return std::nullopt;
        anyFound_ = true;
        return it->second;
    }

    bool exists() const { return exists_; }
    QString error() const { return error_; } // why an existing file could not be read
    bool anyFound() const { return anyFound_; } // whether a key asked for was there

private:
    std::map<QString, QString> values_;
    bool exists_ = false;
    QString error_;
    mutable bool anyFound_ = false;
};

QString envText(const char* name)
{
    const char* v = std::getenv(name);
    return v ? QString::fromLocal8Bit(v) : QString();
}

// A file that is there and gives nothing would leave the defaults in force without a word (and
// then "Błąd serwera localhost:c:\\..." with no hint why): say which file and that it gave nothing.
QString unreadNotice(const QString& path, const IniSection& ini)
{
    if (!ini.exists() || ini.anyFound())
        return {};
    const QString file = QDir::toNativeSeparators(path);
    if (!ini.error().isEmpty())
        return QStringLiteral("Nie można odczytać pliku ustawień %1 (%2). Program użyje ustawień domyślnych.")
            .arg(file, ini.error());
    return QStringLiteral(
               "Odczytano plik ustawień %1, ale nie znaleziono w nim żadnego ustawienia programu (sekcja "
               "[Settings], klucze Host, Path_ksu, Path, user, password). Program użyje ustawień domyślnych.")
        .arg(file);
}

} // namespace

DeploymentDefaults DeploymentDefaults::load()
{
    QString path = envText("TARVORS_DEPLOY_CONF");
    if (path.isEmpty())
        path = QStringLiteral("/etc/tarvors/deployment.conf");
    const IniSection ini = IniSection::read(path, QStringLiteral("Defaults"));
    DeploymentDefaults d;
    d.user = ini.value(QStringLiteral("user")).value_or(QString());
    d.password = ini.value(QStringLiteral("password")).value_or(QString());
    if (d.user.isEmpty())
        d.user = envText("ISC_USER");
    if (d.password.isEmpty())
        d.password = envText("ISC_PASSWORD");
    return d;
}

Settings Settings::read(const QString& iniPath, const DeploymentDefaults& defaults)
{
    const IniSection ini = IniSection::read(iniPath, QStringLiteral("Settings"));
    Settings s;
    // Host, Path_ksu and Path are used as written, even when empty; user and password fall back
    // to the installation's defaults when missing or empty.
    const std::optional<QString> host = ini.value(QStringLiteral("Host"));
    s.host = host.value_or(QStringLiteral("localhost"));
    s.tarvoHost = host.value_or(QString());
    s.pathKsu = ini.value(QStringLiteral("Path_ksu")).value_or(QStringLiteral("c:\\TarvoRS\\BazaDanych\\baza.fdb"));
    s.path = ini.value(QStringLiteral("Path")).value_or(QStringLiteral("c:\\fundacja\\bazadanych\\fundacja.fdb"));
    s.user = ini.value(QStringLiteral("user")).value_or(QString());
    if (s.user.isEmpty())
        s.user = defaults.user;
    s.password = ini.value(QStringLiteral("password")).value_or(QString());
    if (s.password.isEmpty())
        s.password = defaults.password;
    s.updateBaseUrl = ini.value(QStringLiteral("UpdateUrl")).value_or(QString());
    if (!s.updateBaseUrl.isEmpty() && !s.updateBaseUrl.endsWith(QLatin1Char('/')))
        s.updateBaseUrl += QLatin1Char('/');
    s.codepage = ini.value(QStringLiteral("Kodowanie")).value_or(QString());
    // A missing, empty or unusable number keeps the default.
    auto seconds = [&](const char* key, int fallback) {
        bool ok = false;
        const int v = ini.value(QString::fromLatin1(key)).value_or(QString()).toInt(&ok);
        return ok && v > 0 ? v : fallback;
    };
    s.connectTimeout = seconds("Timeout_connect", s.connectTimeout);
    s.responseTimeout = seconds("Timeout_response", s.responseTimeout);
    s.notice = unreadNotice(iniPath, ini);
    return s;
}

fb::ConnectParams Settings::reportingParams() const
{
    fb::ConnectParams p;
    p.host = host;
    p.path = pathKsu;
    p.user = user;
    p.password = password;
    p.connectTimeout = connectTimeout;
    p.responseTimeout = responseTimeout;
    return p;
}

fb::ConnectParams Settings::loanAccountingParams() const
{
    fb::ConnectParams p;
    p.host = tarvoHost;
    p.path = path;
    p.user = user;
    p.password = password;
    p.connectTimeout = connectTimeout;
    p.responseTimeout = responseTimeout;
    const std::optional<core::Codepage> cp = core::Codepage::byName(codepage);
    if (!cp)
        throw std::runtime_error(
            QStringLiteral("Nieznane kodowanie \u201E%1\u201D w ustawieniu Kodowanie pliku TR.ini.")
                .arg(codepage)
                .toStdString());
    p.noneCodepage = *cp;
    return p;
}

} // namespace data
