// The connection step of the program's start: settings, both database connections with the
// retry on the installation's default credentials, the usage log, the version notice and the
// hand-over to the update check. Headless: the window and the message boxes come in as
// interfaces, so the GUI runs it on its worker thread and tests run it directly.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

#include "core/Prompter.h"
#include "data/Session.h"
#include "data/Settings.h"

namespace data {

// What the step does to the main window. Implementations called from a worker thread carry
// each call out on the UI thread and return when it is done.
class ConnectionView {
public:
    virtual ~ConnectionView() = default;
    virtual void appendCaption(const QString& dots) = 0;
    // Step 5: the window sets "Zaimportuj dane" and "Edycja okresu" from the two failure flags
    // (see buttonDecision).
    virtual void applyConnectionButtons(bool reportingFailed, bool loanAccountingFailed) = 0;
};

// Attaches with the configured credentials, then once more with the installation's defaults
// (not after a server that could not be reached or did not answer in time). Returns the attempt
// that worked (1 or 2); throws the last attempt's fb::Error.
int attachWithDefaultsRetry(const fb::ConnectParams& configured, const DeploymentDefaults& defaults,
                            const std::function<void(const fb::ConnectParams&)>& attach);

// Text of the error box "Błąd serwera": the fixed words with host and path, then the engine's
// reason on a line of its own when there is one. Lines break with '\r'.
QString connectionErrorText(const QString& host, const QString& path, const QString& reason);

// Step 5 as data: a value to set, or nullopt to leave a button as it is.
struct ButtonDecision {
    std::optional<bool> importEnabled; // bb_zdane
    std::optional<bool> editEnabled; // bb_edycja
};
ButtonDecision buttonDecision(bool reportingFailed, bool loanAccountingFailed);

struct ConnectionOptions {
    QString iniPath; // empty: TR.ini of session.folders
    std::optional<DeploymentDefaults> defaults; // empty: DeploymentDefaults::load()
    QString title; // empty: the application title "Prog 1.16.5"
    std::function<void(Session&)> updateCheck; // step 9; empty: no check
    // Requested when the program is ending: the step ends where it is, before the next
    // connection, the usage log or the update check.
    std::stop_token stop;
};

struct ConnectionOutcome {
    bool reportingFailed = false;
    bool loanAccountingFailed = false;
};

// Steps 1 to 5: reads the settings into session.settings (an installed program without TR.ini
// first offers to create it, see offerDefaultSettings), attaches session.db.ksu and
// session.db.tarvo (configured credentials, then the defaults), reports each failure in the
// error box "Błąd serwera" and applies the button decision.
ConnectionOutcome connectDatabases(Session& session, ConnectionView& view, core::Prompter& prompter,
                                   const ConnectionOptions& options = {});

// The whole step (1 to 9). A failing usage-log statement throws fb::Error out of it (the caller
// shows it); the update check then does not run.
ConnectionOutcome runConnectionStep(Session& session, ConnectionView& view, core::Prompter& prompter,
                                    const ConnectionOptions& options = {});

// Steps 7 and 8 on an attached reporting database: reads the last start's version, records this
// start and warns "Zmiana wersji" when the version changed. Returns the last version ("" when
// none).
QString recordStart(Session& session, core::Prompter& prompter, const QString& title);

} // namespace data
