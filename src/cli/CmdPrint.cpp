// tarvors-cli print FROM TO --pdf FILE: the printed data summary of an imported period as a PDF
// ("--pdf -": on stdout).
#include "cli/Commands.h"
#include "cli/PeriodArgs.h"
#include "period/PeriodData.h"
#include "print/DocumentRenderer.h"
#include "print/Summary.h"

namespace {

int runPrint(const cli::CliArgs& args)
{
    const QString file = args.value(QStringLiteral("pdf"));
    if (args.positional.size() != 2 || file.isEmpty())
        throw cli::UsageError{QStringLiteral("podaj miesiące OD i DO (MM/RRRR) oraz --pdf PLIK")};
    cli::outputName(file);
    auto opened = cli::openPeriodOf(args.positional[0], args.positional[1]);
    if (!opened)
        return cli::kFailure;
    print::writePdf(print::buildSummary(period::reportValues(*opened->session, opened->shown, period::Sources::Stored)),
                    false, file);
    cli::printSaved(file);
    return cli::kSuccess;
}

cli::CliRegistrar reg({"print",
                       "OD DO --pdf PLIK",
                       "zapisuje wydruk danych okresu jako PDF",
                       "Zapisuje wydruk danych zaimportowanego okresu (to, co pokazuje podgląd przycisku "
                       "„Drukuj dane”) jako plik PDF. Z --pdf - plik idzie na standardowe wyjście.",
                       {QCommandLineOption(QStringLiteral("pdf"),
                                           QStringLiteral("plik PDF do zapisania (wymagany; - to standardowe wyjście)"),
                                           QStringLiteral("PLIK"))},
                       runPrint});

} // namespace
