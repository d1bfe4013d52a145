#include "import/ImportReport.h"

#include "core/Formats.h"

namespace import {

namespace {

const QString kHelpSector =
    QStringLiteral("Aby ustalić rodzaj działalności dla danej pożyczki, należy wejść w zakładkę Klienta");
const QString kHelpPurpose = QStringLiteral(
    "Aby ustalić przeznaczenie (cel) pożyczki, należy wejść w Dane umowy i ustalić opcję w polu \"Przeznaczenie\"");

// Two columns a row; a section's total, then the next heading on the third row after it.
class SectionWriter {
public:
    explicit SectionWriter(core::Document& doc) : doc_(doc) {}

    void heading(const QString& text) { row(QStringLiteral("Nr umowy"), text); }
    void row(const QString& c0, const QString& c1)
    {
        doc_.setCell(doc_.setCell(0, row_, c0), row_, c1);
        ++row_;
    }
    int total(double value)
    {
        const int at = row_;
        row(QStringLiteral("Razem"), core::generalNumber(value));
        row_ = at + 3;
        return at;
    }

private:
    core::Document& doc_;
    int row_ = 0;
};

int listed(SectionWriter& w, const QString& heading, const std::vector<ListedContract>& rows, double total)
{
    w.heading(heading);
    for (const ListedContract& l : rows)
        w.row(l.contract, l.amountText);
    return w.total(total);
}

// The statistics listings, row after row.
class StatisticsWriter {
public:
    StatisticsWriter(core::Document& doc, int row, const StatisticsResult& r) : d_(doc), r_(r), row_(row) {}

    void write()
    {
        d_.setCell(1, row_++, QStringLiteral("TYP PRZEDSIEBIORSTWA"));
        writeSizeListings();
        row_ = lastSumRow_ + 3;
        d_.setCell(1, row_++, QStringLiteral("PRZEZNACZENIE"));
        writePurposeListings();
        row_ = lastSumRow_ + 3;
        writeSectors();
        writeStatus();
    }

private:
    void cells(std::initializer_list<QString> texts)
    {
        int c = 0;
        for (const QString& t : texts)
            c = d_.setCell(c, row_, t);
        ++row_;
    }

    // Title row, heading, the rows, "Ilosc", "Suma pożyczek", one empty row.
    template <class Row, class Pred>
    void listing(const QString& title, const QVector<Row>& rows, Pred pred, LoanCategory cat)
    {
        d_.setCell(1, row_++, title);
        cells({QStringLiteral("Nr umowy"), QStringLiteral("Kwota pożyczki")});
        for (const Row& r : rows)
            if (pred(r))
                cells({r.idText, r.amountText});
        cells({QStringLiteral("Ilosc"), QString::number(r_.stats.count[cat])});
        lastSumRow_ = row_;
        d_.setCell(d_.setCell(0, row_, QStringLiteral("Suma pożyczek")), row_, core::generalNumber(r_.stats.sum[cat]));
        row_ += 2;
    }

    void writeSizeListings()
    {
        // clang-format off
        const struct { const char* title; qint64 size; LoanCategory cat; } listings[] = {
            {"Mikro", 1, Mikro}, {"Male", 2, Male}, {"Srednie", 3, Srednie}, {"Inne", 4, Inne},
            {"Ekonomi społecznej", 5, Eko},
        };
        // clang-format on
        for (const auto& l : listings)
            listing(
                QString::fromUtf8(l.title), r_.sizes, [&](const SizeRow& r) { return r.size == l.size; }, l.cat);
    }

    void writePurposeListings()
    {
        // clang-format off
        const struct { const char* title; const char* kod; LoanCategory cat; } listings[] = {
            {"Obrotowe", "001", Obrotowe}, {"Inwestycyjne", "002", Inwestycyjne},
            {"Inwestycyjno-obrotowe", "003", InwestObrotowe},
        };
        // clang-format on
        for (const auto& l : listings)
            listing(
                QString::fromUtf8(l.title), r_.purposes,
                [&](const PurposeRow& r) { return r.kod == QLatin1String(l.kod); }, l.cat);
    }

    void writeSectors()
    {
        d_.setCell(1, row_++, QStringLiteral("DZIAŁANIE POŻYCZKOBIORCY"));
        cells({QStringLiteral("Nr umowy"), QStringLiteral("Kwota pożyczki"), QStringLiteral("Podklasa")});
        for (const SectorListing& s : r_.sectors)
            cells({s.idText, s.amountText, s.pkd});
        // clang-format off
        const struct { const char* name; LoanCategory cat; } summaries[] = {
            {"Rolnictwo...", Rolnictwo}, {"Górnictwo..", Gornictwo}, {"Przetwór..", Przetworstwo},
            {"Wytwarzanie..", Energia}, {"Budownictwo", Budownictwo}, {"Handel", Handel},
            {"Transport", Transport}, {"Pozos. usł", Uslugi}, {"Inne rodz. dział.", InneDzialalnosci},
        };
        // clang-format on
        for (const auto& sm : summaries) {
            d_.setCell(0, row_++, QString::fromUtf8(sm.name));
            cells({QStringLiteral("Ilosc"), QString::number(r_.stats.count[sm.cat])});
            d_.setCell(d_.setCell(0, row_, QStringLiteral("Suma pożyczek")), row_,
                       core::generalNumber(r_.stats.sum[sm.cat]));
            row_ += 2;
        }
    }

    void writeStatus()
    {
        d_.setCell(1, row_++, QStringLiteral("STATUS, PŁEĆ,RODZAJ, MIEJSCE"));
        cells({QStringLiteral("Numer umowy"), QStringLiteral("Kwota"), QStringLiteral("Data Działalności"),
               QStringLiteral("Płeć"), QStringLiteral("Rodz. umowy"), QStringLiteral("Obszar")});
        for (const StatusRow& r : r_.statuses)
            cells({r.idText, core::generalNumber(r.a),
                   r.start && r.start->isValid() ? core::shortDate(r.start->date()) : QString(), genderText(r.plec),
                   clientKindText(r.ru), areaText(r.obszar)});
        const int lastRow = row_ - 1;
        row_ = lastRow + 2;
        d_.setCell(0, row_++, QStringLiteral("SUMA"));
        cells({QStringLiteral("Ilość"),
               QString::number(qint64(r_.stats.count[Rozpoczynajacy]) + r_.stats.count[Kontynuujacy])});
        cells({QStringLiteral("Suma pożyczek"),
               core::generalNumber(r_.stats.sum[Rozpoczynajacy] + r_.stats.sum[Kontynuujacy])});
    }

    core::Document& d_;
    const StatisticsResult& r_;
    int row_;
    int lastSumRow_ = 0; // row of the latest "Suma pożyczek"
};

} // namespace

int writeActiveLostSection(core::Document& doc, const ActiveLostResult& r, const core::Period& period,
                           const QDateTime& importedAt)
{
    doc.clearGrid();
    doc.addHeaderLine(QStringLiteral("Umowy o pożyczkach aktywnych od '") + period.firstText()
                      + QStringLiteral("' do '") + period.lastText() + QStringLiteral("'"));
    doc.addHeaderLine(QStringLiteral("Data importowania: ") + core::shortDateLongTime(importedAt));
    doc.addHeaderLine(QStringLiteral("Wersja programu: ") + QString::fromUtf8(core::kAppTitle));

    const ActiveLostFigures& f = r.figures;
    SectionWriter w(doc);
    listed(w, QStringLiteral("Kwota pożyczki aktywnej"), r.active, f.activeValue);
    listed(w, QStringLiteral("Kwota pożyczki spłacanej terminowo"), r.onTime, f.onTimeValue);
    listed(w, QStringLiteral("Kwota pożyczki o opóźnieniu w spłacie 31-90 dni"), r.late31to90, f.late31to90Value);
    listed(w, QStringLiteral("Kwota pożyczki o opóźnieniu w spłacie 90 dni"), r.lateOver90, f.lateOver90Value);
    listed(w, QStringLiteral("Kwota pożyczki wypowiedzianej"), r.terminated, f.terminatedValue);
    const int row = listed(w, QStringLiteral("Kwota pożyczki straconej"), r.lost, f.lostValue);

    auto put = [&](int at, const QString& c0, const QString& c1) { doc.setCell(doc.setCell(0, at, c0), at, c1); };
    put(row + 3, QString(), QStringLiteral("Współczynnik strat w danym okresie"));
    put(row + 4, QString(), QStringLiteral("Liczba"));
    put(row + 5, QStringLiteral("dzielna"), QString::number(r.lostIds));
    put(row + 6, QStringLiteral("dzielnik"), QString::number(f.activeCount));
    put(row + 7, QStringLiteral("Wynik"), core::generalNumber(core::roundHalfEven(f.lossRatioByCount, 2)) + u'%');
    put(row + 8, QString(), QStringLiteral("Wartość"));
    put(row + 9, QStringLiteral("dzielna"), core::generalNumber(r.lostTotal));
    put(row + 10, QStringLiteral("dzielnik"), core::generalNumber(f.activeValue));
    put(row + 11, QStringLiteral("Wynik"), core::generalNumber(core::roundHalfEven(f.lossRatioByValue, 2)));
    put(row + 14, QString(), QStringLiteral("Współczynnik strat w całym okresie"));
    return row + 18;
}

void writeStatisticsSection(core::Document& doc, int row, const StatisticsResult& result)
{
    StatisticsWriter(doc, row, result).write();
}

core::Document errorReport(const StatisticsResult& r, const core::Period& period)
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Raport błędów wynikających z braku danych za okres od '") + period.firstText()
                    + QStringLiteral("' do '") + period.lastText() + QStringLiteral("'"));
    for (const QString& line : r.errorHeader)
        d.addHeaderLine(line);

    static const char* headings[] = {
        "Lp",
        "Id Umowy",
        "Nazwa",
        "Kwota pożyczki",
        "Typ przedsiębiorstwa\r(Wielkość)",
        "Przeznaczenie",
        "Rodzaj\rDziałalności",
        "Status\rPrzed.",
        "Płeć",
        "Rodzaj\rklienta",
        "Obszar\rDziałalności",
    };
    int c = 0;
    for (const char* h : headings)
        c = d.setCell(c, 0, QString::fromUtf8(h));
    int row = 1;
    for (const ErrorRow& e : r.errors) {
        int col = d.setCell(0, row, QString::number(row));
        col = d.setCell(col, row, e.idText);
        col = d.setCell(col, row, core::wrapName(e.name));
        d.setCell(col, row, core::amountText11(e.a));
        d.setCell(int(e.axis), row, e.text);
        ++row;
    }
    if (!r.errors.empty()) {
        d.addHeaderLine(kHelpSector);
        d.addHeaderLine(kHelpPurpose);
    }
    return d;
}

} // namespace import
