// tarvors-cli history [--format text|csv|json] [--chart FILE]: every stored period side by side,
// as the window "Historia portfela" shows them, and its chart written to a file. Needs only the
// reporting database.
#include <QDir>

#include <algorithm>

#include "cli/Commands.h"
#include "core/AtomicFile.h"
#include "core/Formats.h"
#include "data/History.h"
#include "data/ReadSnapshot.h"
#include "print/HistoryChart.h"

namespace {

QString isoDay(const QDate& d)
{
    return d.toString(Qt::ISODate);
}

QString asJson(const std::vector<data::PeriodHistory>& periods)
{
    if (periods.empty())
        return QStringLiteral("[]\n");
    QStringList objects;
    for (const data::PeriodHistory& p : periods) {
        QStringList members{QStringLiteral("\"od\": ") + core::jsonString(isoDay(p.first)),
                            QStringLiteral("\"do\": ") + core::jsonString(isoDay(p.last))};
        for (const data::HistoryColumn& c : data::historyColumns()) {
            const QString v = data::plainText(c, p); // a number, never a text
            members << core::jsonString(c.key) + QStringLiteral(": ") + (v.isEmpty() ? QStringLiteral("null") : v);
        }
        objects << QStringLiteral("  {\n    ") + members.join(QStringLiteral(",\n    ")) + QStringLiteral("\n  }");
    }
    return QStringLiteral("[\n") + objects.join(QStringLiteral(",\n")) + QStringLiteral("\n]\n");
}

QString asCsv(const std::vector<data::PeriodHistory>& periods)
{
    QStringList header{QStringLiteral("od"), QStringLiteral("do")};
    for (const data::HistoryColumn& c : data::historyColumns())
        header << core::csvCell(c.key);
    // The cells are dates and numbers, written as they are (a negative amount stays a number).
    QString out = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const data::PeriodHistory& p : periods) {
        QStringList row{isoDay(p.first), isoDay(p.last)};
        for (const data::HistoryColumn& c : data::historyColumns())
            row << data::plainText(c, p);
        out += row.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return out;
}

// The window's table in columns of the terminal: the two-line headings, numbers to the right.
QString asText(const std::vector<data::PeriodHistory>& periods)
{
    if (periods.empty())
        return QStringLiteral("W bazie danych sprawozdań nie ma jeszcze żadnego okresu.\n");
    std::vector<QStringList> columns; // heading line 1, heading line 2, then one cell per period
    QStringList first{QStringLiteral("Okres"), QStringLiteral("od – do")};
    for (const data::PeriodHistory& p : periods)
        first << p.label();
    columns.push_back(first);
    for (const data::HistoryColumn& c : data::historyColumns()) {
        if (!c.inTable)
            continue;
        QStringList column{c.header.section(QLatin1Char('\n'), 0, 0), c.header.section(QLatin1Char('\n'), 1)};
        for (const data::PeriodHistory& p : periods)
            column << data::shownText(c, p);
        columns.push_back(column);
    }
    std::vector<qsizetype> widths;
    for (const QStringList& column : columns) {
        qsizetype w = 0;
        for (const QString& cell : column)
            w = std::max(w, cell.size());
        widths.push_back(w);
    }
    QString out;
    const qsizetype lines = columns.front().size();
    for (qsizetype line = 0; line < lines; ++line) {
        QStringList cells;
        for (size_t c = 0; c < columns.size(); ++c)
            cells << (c == 0 ? columns[c][line].leftJustified(widths[c]) : columns[c][line].rightJustified(widths[c]));
        out += cells.join(QStringLiteral("  ")) + QLatin1Char('\n');
    }
    return out;
}

int runHistory(const cli::CliArgs& args)
{
    if (!args.positional.isEmpty())
        throw cli::UsageError{QStringLiteral("polecenie nie przyjmuje argumentów: ") + args.positional.join(' ')};
    const QString format =
        args.isSet(QStringLiteral("format")) ? args.value(QStringLiteral("format")) : QStringLiteral("text");
    if (format != QLatin1String("text") && format != QLatin1String("json") && format != QLatin1String("csv"))
        throw cli::UsageError{QStringLiteral("nieznany format „%1” (dozwolone: text, json, csv)").arg(format)};
    const QString chartFile = args.value(QStringLiteral("chart"));
    std::optional<print::ChartFormat> chartFormat;
    if (args.isSet(QStringLiteral("chart"))) {
        if (core::AtomicFile::isStandardOutput(chartFile))
            throw cli::UsageError{
                QStringLiteral("wykres nie idzie na standardowe wyjście, gdzie jest tabela: podaj plik .png, .svg "
                               "albo .pdf")};
        chartFormat = print::chartFormatOf(chartFile);
        if (!chartFormat)
            throw cli::UsageError{
                QStringLiteral("plik wykresu „%1” musi mieć rozszerzenie .png, .svg albo .pdf").arg(chartFile)};
        cli::outputName(chartFile);
    }

    auto session = cli::openSession(false);
    const data::ReadSnapshot snapshot(session->db); // one committed state for every table
    const std::vector<data::PeriodHistory> periods = data::readHistory(session->db.reporting());
    // The chart first: when it cannot be written, nothing is printed as if all had gone well.
    if (chartFormat) {
        print::writeHistoryChart(periods, chartFile, *chartFormat);
        cli::printErr(QStringLiteral("Wykres zapisany w pliku ") + QDir::toNativeSeparators(chartFile)
                      + QLatin1Char('\n'));
    }
    cli::printOut(format == QLatin1String("json")  ? asJson(periods)
                  : format == QLatin1String("csv") ? asCsv(periods)
                                                   : asText(periods));
    return cli::kSuccess;
}

cli::CliRegistrar reg(
    {"history",
     "[--format FORMAT] [--chart PLIK]",
     "pokazuje historię portfela: wszystkie okresy obok siebie",
     "Wypisuje wszystkie okresy zapisane w bazie danych sprawozdań, w kolejności dat (także okresy "
     "nachodzące na siebie), jak okno „Historia portfela”: pożyczki udzielone w okresie, pożyczki "
     "aktywne na koniec okresu z podziałem na spłacane terminowo, opóźnione 31–90 dni i ponad 90 dni, "
     "wypowiedziane i stracone (liczba i wartość), współczynnik strat, udział zaległych ponad 30 dni "
     "i wypowiedzianych w wartości pożyczek aktywnych oraz kapitał pożyczkowy. Okres bez danych "
     "ma puste pola.\n\n"
     "Format text (domyślny) to tabela do czytania z liczbami jak w oknie. Format json to lista "
     "obiektów, po jednym na okres: od i do (RRRR-MM-DD), liczby pod nazwami pól okna (np. Jvl_r, "
     "Jvw_poz_akt), udzial_zaleglych i kapital, zapisane dokładnie (kwoty z co najmniej dwoma "
     "miejscami po kropce), brakujące wartości jako null. Format csv (UTF-8) ma wiersz nagłówka z "
     "tymi samymi nazwami i wiersz na okres.\n\n"
     "--chart PLIK zapisuje też wykres (słupki portfela aktywnego, linie wskaźników w procentach) "
     "w formacie, który wskazuje rozszerzenie pliku: .png, .svg albo .pdf. Potrzebna jest tylko "
     "baza danych sprawozdań.",
     {QCommandLineOption(QStringLiteral("format"), QStringLiteral("text, json albo csv"), QStringLiteral("FORMAT")),
      QCommandLineOption(QStringLiteral("chart"), QStringLiteral("plik wykresu do zapisania (.png, .svg albo .pdf)"),
                         QStringLiteral("PLIK"))},
     runHistory});

} // namespace
