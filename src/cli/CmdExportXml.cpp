// tarvors-cli export-xml FROM TO [-o FILE]: the XML report file of an imported period, by
// default plik.xml in the program's Eksport folder; "-o -" writes it to stdout.
#include "cli/Commands.h"
#include "core/AtomicFile.h"
#include "cli/PeriodArgs.h"
#include "export/XmlReport.h"
#include "period/PeriodData.h"

namespace {

int runExportXml(const cli::CliArgs& args)
{
    if (args.positional.size() != 2)
        throw cli::UsageError{QStringLiteral("podaj miesiące OD i DO (MM/RRRR)")};
    const QString file = args.value(QStringLiteral("o"));
    if (!file.isEmpty())
        cli::outputName(file);
    auto opened = cli::openPeriodOf(args.positional[0], args.positional[1]);
    if (!opened)
        return cli::kFailure;
    const core::ReportValues values = period::reportValues(*opened->session, opened->shown);
    if (core::AtomicFile::isStandardOutput(file)) {
        xmlexport::saveReportFile(xmlexport::buildXml(values), file);
        return cli::kSuccess;
    }
    const QString path = file.isEmpty() ? xmlexport::reportFilePath(opened->session->folders.exportDir) : file;
    cli::prompter().information(xmlexport::writeXml(values, path));
    return cli::kSuccess;
}

cli::CliRegistrar
    reg({"export-xml",
         "OD DO [-o PLIK]",
         "zapisuje plik XML sprawozdania okresu",
         "Zapisuje plik XML sprawozdania zaimportowanego okresu, tak jak przycisk „Zapisz do pliku”: "
         "domyślnie plik.xml w folderze Eksport programu. Plik jest sprawdzany przed zapisem, a "
         "wcześniejszy plik zostaje nietknięty, gdy zapis się nie uda. Z -o - plik idzie na "
         "standardowe wyjście.",
         {QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                             QStringLiteral("zapisuje plik pod tą nazwą zamiast w folderze Eksport (- to standardowe "
                                            "wyjście); folder musi istnieć"),
                             QStringLiteral("PLIK"))},
         runExportXml});

} // namespace
