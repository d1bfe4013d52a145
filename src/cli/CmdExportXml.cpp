// tarvors-cli export-xml FROM TO [-o FILE]: the XML report file of an imported period, by
// default Eksport/plik.xml in the program folder.
#include "cli/Commands.h"
#include "cli/PeriodArgs.h"
#include "export/XmlReport.h"

namespace {

int runExportXml(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = cli::takeOption(args, QStringLiteral("-o"));
    if (args.size() != 2)
        throw cli::UsageError{QStringLiteral("export-xml needs FROM and TO (MM/YYYY)")};
    auto session = cli::openPeriodOf(args[0], args[1]);
    if (!session)
        return 1;
    xmlexport::writeXml(*session, file.isEmpty() ? xmlexport::reportFilePath(session->homeDir) : file);
    return 0;
}

cli::CliRegistrar reg({"export-xml", "export-xml FROM TO [-o FILE]   the XML report file (default Eksport/plik.xml)",
                       runExportXml});

} // namespace
