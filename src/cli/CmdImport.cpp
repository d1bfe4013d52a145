// tarvors-cli import FROM TO [--overwrite]: imports a reporting period (months as MM/YYYY) from
// the loan-accounting database, as "Zaimportuj dane" does. The overwrite question is answered
// by --overwrite (without it an imported period is left as it is). The import error report is
// not previewed here: its header lines and rows go to stderr.
#include <QTextStream>

#include "cli/Commands.h"
#include "import/ImportRun.h"

namespace {

void printErrorReport(const core::Document& doc)
{
    QTextStream err(stderr);
    for (const QString& line : doc.headerLines())
        err << line << "\n";
    for (int r = 1; r < doc.rowCount(); ++r) {
        QStringList cells;
        bool any = false;
        for (int c = 0; c < doc.columnCount(); ++c) {
            QString t = doc.cell(c, r);
            t.remove(QLatin1Char('\r'));
            any = any || !t.isEmpty();
            cells << t.trimmed();
        }
        if (any)
            err << cells.join(QStringLiteral(" | ")) << "\n";
    }
}

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

int runImport(const QStringList& argsIn)
{
    QStringList args = argsIn;
    const bool overwrite = args.removeAll(QStringLiteral("--overwrite")) > 0;
    if (args.size() != 2)
        throw cli::UsageError{QStringLiteral("import needs FROM and TO (MM/YYYY)")};
    const cli::Month from = cli::parseMonth(args[0]);
    const cli::Month to = cli::parseMonth(args[1]);

    auto session = cli::openSession(true, overwrite);
    session->showReport = [](const core::Document& doc, bool) { printErrorReport(doc); };

    const import::ImportOutcome out = import::runImport(*session, twoDigits(from.month), QString::number(from.year),
                                                        twoDigits(to.month), QString::number(to.year));
    switch (out.result) {
    case import::ImportResult::New:
    case import::ImportResult::Overwritten:
    {
        QString message = out.message;
        message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QTextStream(stdout) << message << "\n";
        return 0;
    }
    case import::ImportResult::Declined:
        return 3;   // nothing changed: not a failure, but no import either
    case import::ImportResult::Refused:
        break;
    }
    return 1;
}

cli::CliRegistrar reg({"import", "import FROM TO [--overwrite]   import a period (months as MM/YYYY) from the "
                                 "loan-accounting database; --overwrite replaces an imported period",
                       runImport});

} // namespace
