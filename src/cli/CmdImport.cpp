// tarvors-cli import FROM TO [--overwrite]: imports a reporting period (months as MM/YYYY) from
// the loan-accounting database, as "Zaimportuj dane" does. The overwrite question is answered
// by --overwrite (without it an imported period is left as it is, exit code 3). The import error
// report is not previewed here: its header lines and rows go to stderr.
#include "cli/Commands.h"
#include "core/ShownPeriod.h"
#include "import/ImportRun.h"

namespace {

void printErrorReport(const core::Document& doc)
{
    QString text;
    for (const QString& line : doc.headerLines())
        text += line + QLatin1Char('\n');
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
            text += cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    }
    cli::printErr(text);
}

int runImport(const cli::CliArgs& args)
{
    if (args.positional.size() != 2)
        throw cli::UsageError{QStringLiteral("podaj miesiące OD i DO (MM/RRRR)")};
    const bool overwrite = args.isSet(QStringLiteral("overwrite"));
    const std::optional<core::Period> period = cli::periodOf(args.positional[0], args.positional[1]);

    auto session = cli::openSession(true, overwrite);
    core::ShownPeriod shown;
    import::ImportServices services;
    services.prompter = &cli::prompter();
    services.progress = &cli::progress();
    services.showErrorReport = printErrorReport;

    // The outcome's message has been shown by the run itself ("Informacja: ..."), once.
    import::ImportOutcome out;
    try {
        out = import::runImport(*session, shown, period, services);
    } catch (const import::ImportOutcomeUnknown& e) {
        cli::printErr(QStringLiteral("tarvors-cli import: ")
                      + QString::fromUtf8(e.what()).replace(QLatin1Char('\r'), QLatin1Char('\n')) + QLatin1Char('\n'));
        return cli::kOutcomeUnknown;
    }
    switch (out.result) {
    case import::ImportResult::New:
    case import::ImportResult::Overwritten: return out.pdfWritten ? cli::kSuccess : cli::kStoredWithoutReport;
    case import::ImportResult::Declined: return cli::kDeclined;
    case import::ImportResult::Refused: break;
    }
    return cli::kFailure;
}

cli::CliRegistrar reg({"import",
                       "OD DO [--overwrite]",
                       "importuje okres z bazy programu Tarvo",
                       "Importuje okres sprawozdawczy od miesiąca OD do miesiąca DO (MM/RRRR) z bazy programu "
                       "Tarvo, jak przycisk „Zaimportuj dane”, i zapisuje raport importu IMP_<początek>_<koniec>.pdf "
                       "w folderze Eksport. Postęp jest pokazywany w procentach, a raport błędów importu "
                       "wypisywany na standardowe wyjście błędów.\n\n"
                       "Okres już zaimportowany zostaje bez zmian (kod wyjścia 3), chyba że podano --overwrite. "
                       "Kod wyjścia 5: okres zapisano, ale pliku raportu importu nie (komunikat mówi, jak go zapisać); "
                       "6: połączenie z serwerem zerwało się podczas zatwierdzania i nie wiadomo, czy okres zapisano "
                       "(komunikat mówi, jak to sprawdzić).",
                       {QCommandLineOption(QStringLiteral("overwrite"),
                                           QStringLiteral("zastępuje okres już zaimportowany (odpowiedź „Tak” na "
                                                          "pytanie o nadpisanie danych)"))},
                       runImport});

} // namespace
