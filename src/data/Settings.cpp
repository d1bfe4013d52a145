#include "data/Settings.h"

#include <QFile>
#include <QStringDecoder>

#include "core/Codepage.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

namespace data {

namespace {

// TR.ini is a Windows INI file: values are raw text with backslashes, commas and 8-bit
// characters, which QSettings would treat as escapes and lists. Read it by hand instead.
// Section and key names compare case-insensitively, as Windows does.
class IniSection {
public:
    static IniSection read(const QString& path, const QString& section)
    {
        IniSection out;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        const QByteArray bytes = f.readAll();
        // UTF-8 when it reads as UTF-8, else written by a Windows editor in the Polish code page.
        QString text;
        {
            QStringDecoder utf8(QStringDecoder::Utf8);
            text = utf8(bytes);
            if (utf8.hasError())
                text = core::decodeWindows1250(bytes);
        }
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        bool inSection = false;
        for (QString line : text.split(QLatin1Char('\n'))) {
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
            out.values_.emplace(key, line.mid(eq + 1).trimmed());
        }
        return out;
    }

    std::optional<QString> value(const QString& key) const
    {
        const auto it = values_.find(key.toLower());
        if (it == values_.end())
            return std::nullopt;
        return it->second;
    }

private:
    std::map<QString, QString> values_;
};

QString envText(const char* name)
{
    const char* v = std::getenv(name);
    return v ? QString::fromLocal8Bit(v) : QString();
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
