// tarvors-cli upgrade: the "Instalacja wersji" menu item without the window.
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
    cli::printErr(QStringLiteral("Baza programu Tarvo niedostępna: ") + p.databaseName()
                  + QStringLiteral(" (pominięto jej uzupełnienie)\n"));
}

int runUpgrade(const cli::CliArgs& args)
{
    if (!args.positional.isEmpty())
        throw cli::UsageError{QStringLiteral("polecenie nie przyjmuje argumentów")};
    auto session = cli::openSession(false);
    attachLoanAccountingIfPossible(*session);
    data::runUpgrade(*session, &cli::prompter());
    return cli::kSuccess;
}

cli::CliRegistrar reg({"upgrade",
                       "",
                       "uzupełnia strukturę starszych baz danych",
                       "Doprowadza starszą bazę danych sprawozdań (i bazę programu Tarvo, gdy jest dostępna) do "
                       "bieżącej struktury, jak pozycja menu „Instalacja wersji”.",
                       {},
                       runUpgrade});

} // namespace
