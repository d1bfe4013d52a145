// tarvors-cli upgrade: the "Instalacja wersji" menu item without the window.
#include <QTextStream>

#include "cli/Commands.h"
#include "data/Settings.h"
#include "data/Upgrade.h"

namespace {

// The loan-accounting database is optional here: when it cannot be opened the reporting
// database is still upgraded, as in the program.
void attachLoanAccountingIfPossible(data::Session& session)
{
    const data::DeploymentDefaults defaults = data::DeploymentDefaults::load();
    fb::ConnectParams p;
    p.host = session.settings.tarvoHost;
    p.path = session.settings.path;
    p.user = session.settings.user;
    p.password = session.settings.password;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            session.db.attachTarvo(p);
            return;
        } catch (const std::exception&) {
            p.user = defaults.user;
            p.password = defaults.password;
        }
    }
    QTextStream(stderr) << "Baza programu Tarvo niedostępna: " << p.databaseName()
                        << " (pominięto jej uzupełnienie)\n";
}

int runUpgrade(const QStringList& args)
{
    if (!args.isEmpty())
        throw cli::UsageError{QStringLiteral("upgrade takes no arguments")};
    auto session = cli::openSession(false);
    attachLoanAccountingIfPossible(*session);
    data::runUpgrade(*session);
    return 0;
}

cli::CliRegistrar reg({"upgrade", "upgrade   bring the reporting database (and the loan-accounting one) to the current structure",
                       runUpgrade});

} // namespace
