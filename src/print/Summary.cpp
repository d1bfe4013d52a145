#include "print/Summary.h"

#include "core/Catalogue.h"
#include "core/Formats.h"

namespace print {

namespace {

// Each statistics block takes five rows: title, column headings, counts, values, one empty.
constexpr int kFirstBlockRow = 1;
constexpr int kBlockRows = 5;
constexpr int kActiveLostTitleRow = 41;
constexpr int kRulesTitleRow = 50;

QString amount(const core::PeriodSheet& sheet, const QString& field)
{
    return core::amountForm(sheet.valueOrZero(field));
}

void writeStatistics(core::Document& doc, const core::PeriodSheet& sheet)
{
    const auto& cats = core::categories();
    int row = kFirstBlockRow;
    for (const core::Grouping& g : core::groupings()) {
        doc.setCell(0, row, g.printTitle);
        int col = 1;
        for (int m : g.members) {
            const core::Category& c = cats[size_t(m)];
            doc.setCell(col, row + 1, c.printLabel);
            doc.setCell(col, row + 2, sheet.displayText(c.countField));
            doc.setCell(col, row + 3, amount(sheet, c.valueField));
            ++col;
        }
        doc.setCell(col, row + 1, QStringLiteral("Suma"));
        doc.setCell(0, row + 2, QStringLiteral("Liczba poż."));
        doc.setCell(col, row + 2, sheet.displayText(g.countSum));
        doc.setCell(0, row + 3, QStringLiteral("Wartość poż."));
        doc.setCell(col, row + 3, amount(sheet, g.valueSum));
        row += kBlockRows;
    }
}

void writeActiveLost(core::Document& doc, const core::PeriodSheet& sheet)
{
    int row = kActiveLostTitleRow;
    doc.setCell(0, row, QStringLiteral("DANE DOTYCZĄCE POŻYCZEK\rAKTYWNYCH I STRACONYCH"));
    doc.setCell(1, row, QStringLiteral("ILOŚĆ"));
    doc.setCell(2, row, QStringLiteral("WARTOŚĆ"));
    for (const core::ActiveLostRow& r : core::activeLostRows()) {
        ++row;
        doc.setCell(0, row, r.printLabel);
        // The loss ratio row prints its count ratio as shown, " %" included.
        doc.setCell(1, row, sheet.displayText(r.countField));
        doc.setCell(2, row, amount(sheet, r.valueField));
    }
}

void writeRules(core::Document& doc, const core::PeriodSheet& sheet)
{
    int row = kRulesTitleRow;
    doc.setCell(0, row, QStringLiteral("ZASADY GOSPODAROWANIA\rFUNDUSZEM POŻYCZKOWYM"));
    doc.setCell(1, row, QStringLiteral("WARTOŚĆ"));
    for (const core::Rule* r : core::printRules()) {
        ++row;
        doc.setCell(0, row, r->printLabel);
        doc.setCell(1, row, sheet.displayText(r->field));
    }
}

// The components of every dictionary group; returns the row after the last one written.
int writeComponents(core::Document& doc, const std::vector<core::CapitalGroup>& groups, int row)
{
    for (const core::CapitalGroup& g : groups) {
        doc.setCell(0, row + 1, g.group.nazwa);
        doc.setCell(1, row + 2, QStringLiteral("Składnik"));
        doc.setCell(2, row + 2, QStringLiteral("Wartość"));
        doc.setCell(3, row + 2, QStringLiteral("Szczegóły"));
        row += 3;
        for (const core::CapitalComponent& c : g.rows) {
            if (c.rodzaj < 1 || c.rodzaj > 3)
                continue;
            doc.setCell(1, row, c.skladnik);
            doc.setCell(2, row, core::amountForm(c.wartosc));
            doc.setCell(3, row, c.szczegoly);
            ++row;
        }
    }
    return row;
}

void writeChangeAndSources(core::Document& doc, const core::PeriodSheet& sheet,
                           const std::vector<core::CapitalSource>& sources, int row)
{
    doc.setCell(0, row + 2, QStringLiteral("DANE DOT. KAP."));
    doc.setCell(0, row + 3, QStringLiteral("Przyrost(+)\rSpadek(-)"));
    doc.setCell(1, row + 3, QStringLiteral("Przyczyna"));
    doc.setCell(0, row + 4, sheet.displayText("Prz_kw"));
    doc.setCell(1, row + 4, sheet.text("Przyr_spad"));

    doc.setCell(0, row + 6, QStringLiteral("ŹRÓDŁA KAP."));
    doc.setCell(1, row + 7, QStringLiteral("Nazwa"));
    doc.setCell(2, row + 7, QStringLiteral("Kwota"));
    row += 8;
    for (const core::CapitalSource& source : sources) {
        doc.setCell(1, row, source.nazwa);
        doc.setCell(2, row, core::amountForm(source.kwota));
        ++row;
    }
}

} // namespace

core::Document buildSummary(const core::ReportValues& v, const QDateTime& now)
{
    core::Document doc;
    doc.addHeaderLine(QStringLiteral("Dane sprawozdania za okres '") + v.period.firstText() + QStringLiteral("' do '")
                      + v.period.lastText() + QLatin1Char('\''));
    doc.addHeaderLine(QStringLiteral("Data utworzenia: ") + core::shortDateLongTime(now));
    doc.addHeaderLine(QStringLiteral("Wersja programu: ") + QLatin1String(core::kAppTitle));

    doc.setCell(0, 0, QStringLiteral("DANE ZBIORCZE"));
    writeStatistics(doc, v.sheet);
    writeActiveLost(doc, v.sheet);
    writeRules(doc, v.sheet);
    doc.setCell(0, kCapitalTitleRow, QStringLiteral("KAPITAŁ POŻYCZKOWY"));

    const int row = writeComponents(doc, v.capital.groups, kCapitalTitleRow + 1);
    writeChangeAndSources(doc, v.sheet, v.capital.sources, row);
    return doc;
}

} // namespace print
