#include "data/ConnectionStep.h"

#include "core/Formats.h"
#include "data/FirstStart.h"

namespace data {

namespace {

const QString kErrorCaption = QStringLiteral("Błąd serwera");

// Dots for the caption: 1 at the first try, retryDots after the retry, 0 after showing the
// error box.
int attachOrReport(const fb::ConnectParams& params, const DeploymentDefaults& defaults, core::Prompter& prompter,
                   int retryDots, const std::function<void(const fb::ConnectParams&)>& attach)
{
    try {
        return attachWithDefaultsRetry(params, defaults, attach) == 1 ? 1 : retryDots;
    } catch (const fb::Error& e) {
        prompter.error(connectionErrorText(params.host, params.path, e.message()), kErrorCaption);
        return 0;
    }
}

} // namespace

int attachWithDefaultsRetry(const fb::ConnectParams& configured, const DeploymentDefaults& defaults,
                            const std::function<void(const fb::ConnectParams&)>& attach)
{
    try {
        attach(configured);
        return 1;
    } catch (const fb::Error& e) {
        // The defaults get their one chance below, unless the server was not reached or did not
        // answer in time: other credentials change nothing there, and a second wait doubles it.
        if (e.isNetworkError())
            throw;
    }
    fb::ConnectParams p = configured;
    p.user = defaults.user;
    p.password = defaults.password;
    attach(p);
    return 2;
}

QString connectionErrorText(const QString& host, const QString& path, const QString& reason)
{
    // The engine's own reason follows the fixed words; it never contains the password.
    QString text = QStringLiteral("Błąd bazy danych programu TarvoRS \rBłąd serwera ") + host + QLatin1Char(':') + path;
    if (!reason.isEmpty())
        text += QLatin1Char('\r') + reason;
    return text;
}

ButtonDecision buttonDecision(bool reportingFailed, bool loanAccountingFailed)
{
    ButtonDecision d;
    if (!reportingFailed && !loanAccountingFailed) {
        d.importEnabled = true;
        d.editEnabled = true;
    }
    if (loanAccountingFailed)
        d.editEnabled = true;
    if (reportingFailed && loanAccountingFailed) {
        d.importEnabled = false;
        d.editEnabled = false;
    }
    return d;
}

ConnectionOutcome connectDatabases(Session& session, ConnectionView& view, core::Prompter& prompter,
                                   const ConnectionOptions& options)
{
    ConnectionOutcome out;
    const DeploymentDefaults defaults = options.defaults ? *options.defaults : DeploymentDefaults::load();
    QString iniPath = options.iniPath;
    if (iniPath.isEmpty()) {
        const ProgramFolders folders = session.folders.configDir.isEmpty() ? ProgramFolders::locate() : session.folders;
        iniPath = folders.iniPath();
        offerDefaultSettings(folders, prompter);
    }

    // Reporting database: host defaults to "localhost"; an empty host means a local file.
    session.db.ksu.detach();
    session.settings = Settings::read(iniPath, defaults);
    const Settings& s = session.settings;
    if (!s.notice.isEmpty())
        prompter.warning(s.notice, QStringLiteral("Plik ustawień"));
    const fb::ConnectParams ksu = s.reportingParams();
    const int ksuDots =
        attachOrReport(ksu, defaults, prompter, 1, [&](const fb::ConnectParams& p) { session.db.attachKsu(p); });
    if (ksuDots > 0)
        view.appendCaption(QString(ksuDots, QLatin1Char('.')));
    else
        out.reportingFailed = true;

    if (options.stop.stop_requested())
        return out;

    // Loan-accounting database: host defaults to empty.
    session.db.tarvo.detach();
    int tarvoDots = 0;
    try {
        const fb::ConnectParams tarvo = s.loanAccountingParams();
        tarvoDots = attachOrReport(tarvo, defaults, prompter, 2,
                                   [&](const fb::ConnectParams& p) { session.db.attachTarvo(p); });
    } catch (const std::runtime_error& e) {
        prompter.error(QString::fromStdString(e.what()), kErrorCaption);
    }
    if (tarvoDots > 0)
        view.appendCaption(QString(tarvoDots, QLatin1Char('.')));
    else
        out.loanAccountingFailed = true;

    view.applyConnectionButtons(out.reportingFailed, out.loanAccountingFailed);
    return out;
}

QString recordStart(Session& session, core::Prompter& prompter, const QString& title)
{
    fb::Transaction& tr = session.db.reporting();
    QString last;
    {
        fb::Query log(tr, QStringLiteral("select * from logowanie where dataw=(select max(dataw) from logowanie);"));
        log.execute();
        if (log.next())
            last = log.text(QStringLiteral("WERSJA"));
    }
    {
        fb::Query ins(tr, QStringLiteral("insert into LOGOWANIE (Wersja) values (:d0)"));
        ins.bindText(0, title).execute();
    }
    session.db.commitReporting();

    if (!last.isEmpty() && last != title) {
        prompter.warning(QStringLiteral("Zmieniono wersję programu od ostatniego logowania\rPoprzednia to: ") + last
                             + QStringLiteral("\r") + QStringLiteral("Aktualna to: ") + title,
                         QStringLiteral("Zmiana wersji"));
    }
    return last;
}

ConnectionOutcome runConnectionStep(Session& session, ConnectionView& view, core::Prompter& prompter,
                                    const ConnectionOptions& options)
{
    const ConnectionOutcome out = connectDatabases(session, view, prompter, options);
    if (out.reportingFailed || options.stop.stop_requested())
        return out;
    const QString title = options.title.isEmpty() ? QString::fromUtf8(core::kAppTitle) : options.title;
    recordStart(session, prompter, title);
    if (options.updateCheck && !options.stop.stop_requested())
        options.updateCheck(session);
    return out;
}

} // namespace data
