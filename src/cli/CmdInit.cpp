// tarvors-cli init [FILE]: creates an empty reporting database. With FILE, a local file through
// the embedded engine; without, the database TR.ini names (Host and Path_ksu).
#include <QDir>
#include <QFileInfo>

#include "cli/Commands.h"
#include "data/ProgramFolders.h"
#include "data/Schema.h"
#include "data/Settings.h"

namespace {

int runInit(const cli::CliArgs& args)
{
    if (args.positional.size() > 1)
        throw cli::UsageError{QStringLiteral("podaj co najwyżej jeden plik bazy danych")};
    const data::DeploymentDefaults defaults = data::DeploymentDefaults::load();
    const data::Settings s = data::Settings::read(data::ProgramFolders::locate().iniPath(), defaults);
    if (!s.notice.isEmpty())
        cli::prompter().warning(s.notice, QStringLiteral("Plik ustawień"));
    fb::ConnectParams p;
    p.user = s.user;
    p.password = s.password;
    if (args.positional.isEmpty()) {
        p.host = s.host;
        p.path = s.pathKsu;
    } else {
        p.path = QFileInfo(args.positional.first()).absoluteFilePath();
        QDir().mkpath(QFileInfo(p.path).absolutePath());
    }
    data::createReportingDatabase(p);
    cli::printErr(QStringLiteral("Utworzono bazę danych: ") + p.databaseName() + QLatin1Char('\n'));
    return cli::kSuccess;
}

cli::CliRegistrar reg({"init",
                       "[PLIK]",
                       "tworzy pustą bazę danych sprawozdań",
                       "Tworzy pustą bazę danych sprawozdań: w pliku PLIK (plik lokalny, otwierany przez "
                       "wbudowany silnik Firebird) albo, bez PLIKU, bazę wskazaną przez Host i Path_ksu pliku "
                       "TR.ini. Istniejący plik nigdy nie jest nadpisywany.\n\n"
                       "Nazwę pliku zaczynającą się od „-” podaje się po „--”, np. tarvors-cli init -- -baza.fdb.",
                       {},
                       runInit});

} // namespace
