// tarvors-cli contracts FROM TO [--field NAME] [--format F] [-o FILE] and tarvors-cli errors FROM
// TO [--format F] [-o FILE]: the contract register of an imported period (all of it, or the
// contracts behind one figure) and the import's error rows, read back from the register.
#include <QFileInfo>

#include "cli/Commands.h"
#include "core/AtomicFile.h"
#include "core/Formats.h"
#include "data/ContractRegister.h"
#include "data/Periods.h"
#include "data/ReadSnapshot.h"
#include "export/ContractTables.h"
#include "period/PeriodData.h"

namespace {

enum class Form { Text, Csv, Json, Xlsx };

const QString kNoTableText = QStringLiteral(
    "Baza danych sprawozdań nie ma jeszcze rejestru umów: wykonaj „tarvors-cli upgrade” i zaimportuj okres ponownie.");
const QString kNoRegisterText = QStringLiteral(
    "Okres %1 – %2 nie ma rejestru umów: został zaimportowany wcześniej, niż program zaczął go zapisywać. Zaimportuj "
    "okres ponownie.");

// The form asked for: --format, else the extension of -o (.xlsx, .csv, .json), else text.
Form formOf(const cli::CliArgs& args, bool xlsxAllowed)
{
    QString f = args.value(QStringLiteral("format"));
    const QString out = args.value(QStringLiteral("output"));
    if (!args.isSet(QStringLiteral("format"))) {
        const QString ext = QFileInfo(out).suffix().toLower();
        f = out.isEmpty() || !QStringList{"csv", "json", "xlsx"}.contains(ext) ? QStringLiteral("text") : ext;
    }
    const QString allowed = xlsxAllowed ? QStringLiteral("text, csv, json, xlsx") : QStringLiteral("text, csv, json");
    Form form;
    if (f == QLatin1String("text"))
        form = Form::Text;
    else if (f == QLatin1String("csv"))
        form = Form::Csv;
    else if (f == QLatin1String("json"))
        form = Form::Json;
    else if (f == QLatin1String("xlsx") && xlsxAllowed)
        form = Form::Xlsx;
    else
        throw cli::UsageError{QStringLiteral("nieznany format „%1” (dozwolone: %2)").arg(f, allowed)};
    if (form == Form::Xlsx && out.isEmpty())
        throw cli::UsageError{QStringLiteral("format xlsx zapisuje się tylko do pliku: podaj -o PLIK")};
    // Before the database is read: an output that cannot be written ends the command at once.
    if (!out.isEmpty())
        cli::outputName(out);
    return form;
}

// The period's register, or nothing with the reason on stderr.
struct Loaded {
    std::unique_ptr<data::Session> session;
    core::Period period;
    std::vector<data::RegisterRow> rows;
};
std::optional<Loaded> loadRegister(const cli::CliArgs& args)
{
    if (args.positional.size() != 2)
        throw cli::UsageError{QStringLiteral("podaj miesiące OD i DO (MM/RRRR)")};
    const core::Period period = cli::periodOf(args.positional[0], args.positional[1]);
    Loaded l{cli::openSession(false), period, {}};
    const data::ReadSnapshot snapshot(l.session->db); // one committed state for every read
    fb::Transaction& tr = l.session->db.reporting();
    const std::optional<int> id = data::findPeriod(tr, period);
    if (!id) {
        cli::printErr(period::kNotImportedText + QLatin1Char('\n'));
        return std::nullopt;
    }
    if (!data::hasRegisterTable(tr)) {
        cli::printErr(kNoTableText + QLatin1Char('\n'));
        return std::nullopt;
    }
    std::optional<std::vector<data::RegisterRow>> rows = data::storedRegister(tr, *id);
    if (!rows) {
        cli::printErr(kNoRegisterText.arg(period.firstText(), period.lastText()) + QLatin1Char('\n'));
        return std::nullopt;
    }
    l.rows = std::move(*rows);
    return l;
}

// The terminal's form: a line per row, cells joined by " | ", amounts as the window shows them.
QString asText(const spreadsheet::Table& t)
{
    QString out = t.header.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    for (const spreadsheet::Row& r : t.rows) {
        QStringList cells;
        for (const spreadsheet::Cell& c : r) {
            switch (c.kind) {
            case spreadsheet::Cell::Kind::Empty: cells << QString(); break;
            case spreadsheet::Cell::Kind::Text: cells << c.text; break;
            case spreadsheet::Cell::Kind::Integer: cells << QString::number(c.integer); break;
            case spreadsheet::Cell::Kind::Amount: cells << core::moneyText(c.amount); break;
            }
        }
        out += cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
    }
    return out;
}

// Writes the table in its form to -o FILE (all or nothing) or stdout (no -o, or "-o -"); `summary`
// ends the text form, and is said on stderr beside a file written.
int writeTable(const cli::CliArgs& args, Form form, const spreadsheet::KeyedTable& t, const QString& summary)
{
    const QString out = args.value(QStringLiteral("output"));
    QByteArray bytes;
    switch (form) {
    case Form::Text: bytes = (asText(t.table) + summary + QLatin1Char('\n')).toUtf8(); break;
    case Form::Csv: bytes = spreadsheet::csvBytes(t.table); break;
    case Form::Json: bytes = spreadsheet::jsonBytes(t); break;
    case Form::Xlsx: bytes = spreadsheet::xlsxBytes(t.table); break;
    }
    if (out.isEmpty() || core::AtomicFile::isStandardOutput(out)) {
        cli::printOutBytes(bytes);
        return cli::kSuccess;
    }
    core::AtomicFile::writeWhole(cli::outputName(out), bytes);
    cli::printErr(summary + QLatin1Char('\n'));
    cli::printSaved(out);
    return cli::kSuccess;
}

QString contractsWord(qsizetype n)
{
    const qsizetype tens = n % 100, units = n % 10;
    if (n == 1)
        return QStringLiteral("umowa");
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
        return QStringLiteral("umowy");
    return QStringLiteral("umów");
}

int runContracts(const cli::CliArgs& args)
{
    const Form form = formOf(args, true);
    std::optional<data::RegisterField> field;
    if (args.isSet(QStringLiteral("field"))) {
        const QString name = args.value(QStringLiteral("field"));
        field = data::registerField(name);
        if (!field)
            throw cli::UsageError{QString::fromStdString(data::UnknownField(name).what())};
    }
    std::optional<Loaded> l = loadRegister(args);
    if (!l)
        return cli::kFailure;
    if (!field) {
        core::Money payout;
        for (const data::RegisterRow& r : l->rows)
            payout += r.payout.value_or(core::Money());
        return writeTable(args, form, spreadsheet::registerTable(l->rows),
                          QStringLiteral("Razem: %1 %2, wypłaty w okresie %3")
                              .arg(l->rows.size())
                              .arg(contractsWord(qsizetype(l->rows.size())), core::moneyText(payout)));
    }
    const std::vector<data::BehindRow> behind = data::contractsBehind(l->rows, field->name);
    core::Money sum;
    for (const data::BehindRow& b : behind)
        sum += b.amount;
    const QString summary =
        field->isCount ? QStringLiteral("Pole %1 (%2): %3 %4 liczonych jako nowe; ich kwota (%5) %6")
                             .arg(field->name, field->label)
                             .arg(behind.size())
                             .arg(contractsWord(qsizetype(behind.size())), field->valueTwin, core::moneyText(sum))
                       : QStringLiteral("Pole %1 (%2): %3 %4, suma kwot %5")
                             .arg(field->name, field->label)
                             .arg(behind.size())
                             .arg(contractsWord(qsizetype(behind.size())), core::moneyText(sum));
    return writeTable(args, form, spreadsheet::behindTable(behind, *field), summary);
}

int runErrors(const cli::CliArgs& args)
{
    const Form form = formOf(args, true);
    std::optional<Loaded> l = loadRegister(args);
    if (!l)
        return cli::kFailure;
    const std::vector<data::RegisterError> errors = data::registerErrors(l->rows);
    return writeTable(args, form, spreadsheet::errorTable(errors), QStringLiteral("Błędów: %1").arg(errors.size()));
}

QCommandLineOption formatOption(const char* allowed)
{
    return QCommandLineOption(QStringLiteral("format"), QString::fromUtf8(allowed), QStringLiteral("FORMAT"));
}
QCommandLineOption outputOption()
{
    return QCommandLineOption({QStringLiteral("o"), QStringLiteral("output")},
                              QStringLiteral("zapisuje wynik do pliku zamiast na standardowe wyjście (- to "
                                             "standardowe wyjście)"),
                              QStringLiteral("PLIK"));
}

cli::CliRegistrar contractsReg(
    {"contracts",
     "OD DO [--field POLE] [--format FORMAT] [-o PLIK]",
     "rejestr umów okresu: umowy stojące za liczbami sprawozdania",
     "Wypisuje rejestr umów zaimportowanego okresu: każdą umowę, która wchodzi do którejś liczby zakładek "
     "„Dane zbiorcze” i „Aktywne i stracone pożyczki”, z klientem, wypłatą w okresie, kategoriami wszystkich "
     "podziałów, saldem na koniec okresu, wierszem aktywnych i straconych, dniami zaległości i błędami importu. "
     "Rejestr zapisuje import; okres zaimportowany wcześniejszą wersją programu trzeba zaimportować ponownie.\n\n"
     "Z opcją --field tylko umowy stojące za jedną liczbą; POLE to nazwa pola okna, np. Jvl_mik albo Jvw_po_180. "
     "Dla pola liczby są to umowy liczone (nowe pożyczki w zakładce „Dane zbiorcze”), dla pola kwoty wszystkie, "
     "które dodają się do kwoty; kolumna kwota to to, co umowa dodaje do kwoty (dla pola liczby: do kwoty tej "
     "samej kategorii). Liczba umów i suma kwot są równe liczbom zapisanym przy imporcie. Nieznana nazwa pola "
     "kończy polecenie kodem 2.\n\n"
     "Format text (domyślny) jest do czytania; csv to UTF-8 z wierszem nagłówka, kwoty z kropką i dwoma "
     "miejscami; json to lista obiektów z kluczami idumowy, klient, kwota i kategoriami; xlsx to arkusz z "
     "liczbami jako liczbami i kwotami z dwoma miejscami po przecinku (tylko z -o). Bez --format format wynika "
     "z rozszerzenia pliku -o.",
     {QCommandLineOption(QStringLiteral("field"), QStringLiteral("nazwa pola okna, np. Jvl_mik"),
                         QStringLiteral("POLE")),
      formatOption("text, csv, json albo xlsx"), outputOption()},
     runContracts});

cli::CliRegistrar
    errorsReg({"errors",
               "OD DO [--format FORMAT] [-o PLIK]",
               "raport błędów importu okresu, odczytany z rejestru umów",
               "Wypisuje wiersze raportu błędów importu zaimportowanego okresu (brak typu, przeznaczenia, PKD, daty "
               "rozpoczęcia działalności, płci, obszaru), w kolejności raportu: numer, umowa, klient, kwota pożyczki, "
               "podział i błąd. Dane pochodzą z rejestru umów okresu.\n\n"
               "Format text (domyślny), csv, json albo xlsx (tylko z -o), jak w poleceniu contracts.",
               {formatOption("text, csv, json albo xlsx"), outputOption()},
               runErrors});

} // namespace
