// tarvors-cli init [FILE]: creates an empty reporting database. With FILE, a local file through
// the embedded engine; without, the database TR.ini names (Host and Path_ksu).
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include "cli/Commands.h"
#include "data/Schema.h"
#include "data/Settings.h"

namespace {

int runInit(const QStringList& args)
{
    if (args.size() > 1)
        throw cli::UsageError{QStringLiteral("init takes at most one file name")};
    const data::DeploymentDefaults defaults = data::DeploymentDefaults::load();
    const data::Settings s = data::Settings::read(data::homeDir() + QStringLiteral("/TR.ini"), defaults);
    fb::ConnectParams p;
    p.user = s.user;
    p.password = s.password;
    if (args.isEmpty()) {
        p.host = s.host;
        p.path = s.pathKsu;
    } else {
        p.path = QFileInfo(args.first()).absoluteFilePath();
        QDir().mkpath(QFileInfo(p.path).absolutePath());
    }
    data::createReportingDatabase(p);
    QTextStream(stdout) << "Utworzono bazę danych: " << p.databaseName() << "\n";
    return 0;
}

cli::CliRegistrar reg({"init", "init [FILE]   create an empty reporting database (FILE: a local file; "
                               "default: Host and Path_ksu of TR.ini)",
                       runInit});

} // namespace
