// tarvors-cli print FROM TO --pdf FILE: the printed data summary of an imported period as a PDF.
#include <QDir>
#include <QTextStream>

#include "cli/Commands.h"
#include "cli/PeriodArgs.h"
#include "print/DocumentRenderer.h"
#include "print/Summary.h"

namespace {

int runPrint(const QStringList& arguments)
{
    QStringList args = arguments;
    const QString file = cli::takeOption(args, QStringLiteral("--pdf"));
    if (args.size() != 2 || file.isEmpty())
        throw cli::UsageError{QStringLiteral("print needs FROM, TO (MM/YYYY) and --pdf FILE")};
    auto session = cli::openPeriodOf(args[0], args[1]);
    if (!session)
        return 1;
    print::buildSummary(*session);
    print::writePdf(session->reportDoc, false, file);
    QTextStream(stdout) << "Zapisano: " << QDir::toNativeSeparators(file) << "\n";
    return 0;
}

cli::CliRegistrar reg({"print", "print FROM TO --pdf FILE   the printed data summary as a PDF file", runPrint});

} // namespace
