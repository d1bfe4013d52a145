#include "import/LoanStatistics.h"

#include <QHash>
#include <QVector>

#include <utility>

#include "core/Catalogue.h"
#include "core/Document.h"
#include "core/Formats.h"
#include "core/PeriodSheet.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "import/LoanStatisticsSources.h"
#include "data/PeriodRows.h"
#include "print/DocumentRenderer.h"

namespace import {

using core::Money;

int amountBand(Money a)
{
    if (a <= Money::fromInt(10000))
        return 1;
    if (a <= Money::fromInt(30000))
        return 2;
    if (a <= Money::fromInt(50000))
        return 3;
    if (a <= Money::fromInt(120000))
        return 4;
    if (a <= Money::fromInt(300000))
        return 5;
    return 6;
}

int sectorCode(const QString& podklasa, const QString& dzial)
{
    if (podklasa.isEmpty() && dzial.isEmpty())
        return 0;
    QString code;
    if (!dzial.isEmpty()) {
        code = dzial + QLatin1Char('0');
    } else {
        for (QChar c : podklasa)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                code += c;
    }
    bool ok = false;
    const int n = code.left(3).toInt(&ok);
    return ok ? n : 0;
}

std::optional<LoanCategory> sectorOf(int code)
{
    // clang-format off
    static const struct { int from, to; LoanCategory c; } ranges[] = {
        {1, 39, Rolnictwo},      {41, 99, Gornictwo},   {100, 349, Przetworstwo},
        {350, 399, Energia},     {400, 449, Budownictwo}, {450, 479, Handel},
        {480, 539, Transport},   {540, 969, Uslugi},    {970, 999, InneDzialalnosci},
    };
    // clang-format on
    for (const auto& r : ranges)
        if (code >= r.from && code <= r.to)
            return r.c;
    return std::nullopt;
}

QString genderText(qint64 plec)
{
    switch (plec) {
    case 1: return QStringLiteral("kobieta");
    case 2: return QStringLiteral("mężczyzna");
    default: return QStringLiteral("niewybrany");
    }
}

QString clientKindText(qint64 ru)
{
    switch (ru) {
    case 0: return QStringLiteral("NN");
    case 1: return QStringLiteral("Nowa");
    case 2: return QStringLiteral("Wznowiono");
    case 3: return QStringLiteral("Refinansowana");
    case 4: return QStringLiteral("Kolejna");
    default: return QStringLiteral("Nieokreślono");
    }
}

QString areaText(qint64 obszar)
{
    switch (obszar) {
    case 1: return QStringLiteral("Miejski");
    case 2: return QStringLiteral("Wiejski");
    case 3: return QStringLiteral("Miejsko-wiejski");
    default: return QStringLiteral("Brak obszaru");
    }
}

namespace {

// Date-time serial of the loan-accounting program's platform: whole days since 1899-12-30 plus
// the fraction of the day.
double serial(const QDateTime& t)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(t.date())) + double(t.time().msecsSinceStartOfDay()) / 86400000.0;
}

} // namespace

std::optional<double> businessAgeDays(const std::optional<QDateTime>& start, const std::optional<QDateTime>& payout)
{
    const double s = start && start->isValid() ? serial(*start) : 0.0;
    if (!(s > 0.0))
        return std::nullopt;
    const double p = payout && payout->isValid() ? serial(*payout) : 0.0;
    return p - s;
}

void fillStatisticsFields(const LoanStatistics& stats, core::PeriodSheet& sheet)
{
    const auto& cats = core::categories();
    for (int i = 0; i < kCategoryCount; ++i) {
        sheet.setCount(cats[i].countField, stats.count[i]);
        sheet.setValue(cats[i].valueField, Money::fromDouble(stats.sum[i]));
    }
    for (const auto& g : core::groupings()) {
        qint64 n = 0;
        double v = 0.0;
        for (int m : g.members) {
            n += stats.count[m];
            v += stats.sum[m];
        }
        sheet.setCount(g.countSum, n);
        sheet.setValue(g.valueSum, Money::fromDouble(v));
    }
}

namespace {

const QString kHelpSector = QStringLiteral(
    "Aby ustalić rodzaj działalności dla danej pożyczki, należy wejść w zakładkę Klienta");
const QString kHelpPurpose = QStringLiteral(
    "Aby ustalić przeznaczenie (cel) pożyczki, należy wejść w Dane umowy i ustalić opcję w polu \"Przeznaczenie\"");

// Error columns of the import error report, one per axis.
enum ErrorColumn { ColSize = 4, ColPurpose = 5, ColSector = 6, ColStatus = 7, ColGender = 8, ColArea = 10 };

class StatisticsStep {
public:
    StatisticsStep(data::Session& s, int reportRow) : s_(s), row_(reportRow) {}

    StatisticsOutcome run();

private:
    void checkDictionaries();
    void checkDisbursements();
    void writeErrorHeadings();
    void addError(const SourceRow& r, int column, const QString& text);
    void fillErrorNames();

    void passSizes();
    void writeSizeListings();
    void passPurposes();
    void writePurposeListings();
    void passSectors();
    void writeSectorSummaries();
    void passStatus();

    // Listing frame: title row, heading, the rows, "Ilosc", "Suma pożyczek", one empty row.
    template <class Row, class Pred>
    void writeListing(const QString& title, const QVector<Row>& rows, Pred pred, LoanCategory c);
    void pulse() { s_.progressOrNull().pulse(); }
    void progress(int v) { s_.progressOrNull().setValue(v); }
    bool isNew(qint64 contract) const { return src_->isNew(contract); }

    data::Session& s_;
    std::optional<LoanSources> src_;   // made after the reconnect, on the new transaction
    LoanStatistics st_;
    int row_;                   // next free row of the import report document
    int lastSumRow_ = 0;        // row of the latest "Suma pożyczek"
    int errorCount_ = 0;
    int errorRow_ = 0;
    int mismatches_ = 0;
    bool dictFailed_ = false;
    QVector<std::pair<int, qint64>> pendingNames_;   // error row -> contract whose name it shows
};

StatisticsOutcome StatisticsStep::run()
{
    // A fresh look at the loan-accounting database; the error report starts over.
    s_.db.reconnectTarvo();
    src_.emplace(s_.db.loanAccounting(), s_.period.period);
    s_.errorDoc.clearGrid();
    s_.errorDoc.addHeaderLine(QStringLiteral("Raport błędów wynikających z braku danych za okres od '")
                              + s_.period.period.firstText() + QStringLiteral("' do '") + s_.period.period.lastText()
                              + QStringLiteral("'"));
    // Checks that only add header lines to the error report.
    checkDictionaries();
    src_->loadPeriodAmounts();
    checkDisbursements();
    writeErrorHeadings();
    progress(46);

    // Size and amount bands.
    s_.reportDoc.setCell(1, row_, QStringLiteral("TYP PRZEDSIEBIORSTWA"));
    ++row_;
    src_->loadFirstTranches();
    passSizes();
    for (int b = Band1; b <= Band6; ++b) {
        st_.bandCountTotal += st_.count[b];
        st_.bandSumTotal += st_.sum[b];
    }
    progress(50);

    writeSizeListings();
    progress(54);
    row_ = lastSumRow_ + 3;
    s_.reportDoc.setCell(1, row_++, QStringLiteral("PRZEZNACZENIE"));
    passPurposes();
    progress(58);
    writePurposeListings();
    progress(62);

    // Sector of activity.
    row_ = lastSumRow_ + 3;
    s_.reportDoc.setCell(1, row_++, QStringLiteral("DZIAŁANIE POŻYCZKOBIORCY"));
    {
        int c = s_.reportDoc.setCell(0, row_, QStringLiteral("Nr umowy"));
        c = s_.reportDoc.setCell(c, row_, QStringLiteral("Kwota pożyczki"));
        s_.reportDoc.setCell(c, row_++, QStringLiteral("Podklasa"));
    }
    src_->loadActivityCodes();
    passSectors();
    writeSectorSummaries();

    // Status, gender, client kind and area.
    s_.reportDoc.setCell(1, row_++, QStringLiteral("STATUS, PŁEĆ,RODZAJ, MIEJSCE"));
    {
        int c = 0;
        for (const char* h : {"Numer umowy", "Kwota", "Data Działalności", "Płeć", "Rodz. umowy", "Obszar"})
            c = s_.reportDoc.setCell(c, row_, QString::fromUtf8(h));
        ++row_;
    }
    passStatus();
    progress(66);

    fillErrorNames();

    StatisticsOutcome out;
    out.pdfPath = print::importPdfPath(s_.folders.exportDir, s_.period.period.firstText(), s_.period.period.lastText());

    // The error report is shown when it has anything to say.
    if (errorCount_ > 0 || mismatches_ > 0 || dictFailed_) {
        if (errorCount_ > 0) {
            s_.errorDoc.addHeaderLine(kHelpSector);
            s_.errorDoc.addHeaderLine(kHelpPurpose);
        }
        if (s_.showReport)
            s_.showReport(s_.errorDoc, true);
        out.errorReportShown = true;
    }

    progress(70);
    fillStatisticsFields(st_, s_.sheet);
    data::insertStatistics(s_.db.reporting(), s_.period.currentId, s_.sheet);

    out.stats = st_;
    out.errorCount = errorCount_;
    out.disbursementMismatches = mismatches_;
    out.dictionaryFailed = dictFailed_;
    return out;
}

void StatisticsStep::checkDictionaries()
{
    const std::pair<int, const char*> dictionaries[] = {
        {4, "Baza-->Słowniki-->Cele pożyczki"},
        {30, "Baza-->Słowniki-->Rodzaj działalności"},
    };
    for (const auto& [parent, menu] : dictionaries) {
        if (!src_->dictionaryLacksCodes(parent))
            continue;
        dictFailed_ = true;
        s_.errorDoc.addHeaderLine(QStringLiteral("Brak ustawień kodów w słownikach."));
        s_.errorDoc.addHeaderLine(QStringLiteral("Proszę wybrać w programie Tarvo z menu \"") + QString::fromUtf8(menu)
                                  + QStringLiteral("\","));
        s_.errorDoc.addHeaderLine(QStringLiteral("a następnie ustawić kody zgodnie z dokumentacją (strona 6-8)"));
    }
}

void StatisticsStep::checkDisbursements()
{
    for (const auto& m : src_->disbursementMismatches()) {
        s_.errorDoc.addHeaderLine(QStringLiteral("Wykryto potencjalną niezgodność z raportem wypłat dla umowy nr ")
                                  + m.idText + QStringLiteral(", Kwota winien=") + core::amountText11(m.disbursed)
                                  + QStringLiteral("; Kwota kredytu=") + core::amountText11(m.loanAmount));
        ++mismatches_;
    }
}

void StatisticsStep::writeErrorHeadings()
{
    static const char* headings[] = {
        "Lp", "Id Umowy", "Nazwa", "Kwota pożyczki", "Typ przedsiębiorstwa\r(Wielkość)", "Przeznaczenie",
        "Rodzaj\rDziałalności", "Status\rPrzed.", "Płeć", "Rodzaj\rklienta", "Obszar\rDziałalności",
    };
    int c = 0;
    for (const char* h : headings)
        c = s_.errorDoc.setCell(c, 0, QString::fromUtf8(h));
    errorRow_ = 1;
}

void StatisticsStep::addError(const SourceRow& r, int column, const QString& text)
{
    ++errorCount_;
    const int row = errorRow_++;
    int c = s_.errorDoc.setCell(0, row, QString::number(errorCount_));
    c = s_.errorDoc.setCell(c, row, r.idText);
    c = s_.errorDoc.setCell(c, row, QString());     // the client's name, filled in once for all rows
    s_.errorDoc.setCell(c, row, core::amountText11(r.a));
    s_.errorDoc.setCell(column, row, text);
    pendingNames_.append({row, r.id});
}

void StatisticsStep::fillErrorNames()
{
    if (pendingNames_.isEmpty())
        return;
    QVector<qint64> ids;
    ids.reserve(pendingNames_.size());
    for (const auto& p : pendingNames_)
        ids.append(p.second);
    const QHash<qint64, QString> names = src_->clientNames(ids);
    for (const auto& [row, id] : pendingNames_)
        s_.errorDoc.setCell(2, row, core::wrapName(names.value(id)));
}

void StatisticsStep::passSizes()
{
    for (const SizeRow& r : src_->sizeRows()) {
        pulse();
        const bool fresh = isNew(r.id);
        st_.add(LoanCategory(Band1 + amountBand(r.amount) - 1), r.a, fresh);
        switch (r.size) {
        case 1: st_.add(Mikro, r.a, fresh); break;
        case 2: st_.add(Male, r.a, fresh); break;
        case 3: st_.add(Srednie, r.a, fresh); break;
        case 4: st_.add(Inne, r.a, fresh); break;
        case 5:
            st_.add(Eko, r.a, fresh);
            st_.add(Inne, r.a, fresh);
            break;
        case 0: addError(r, ColSize, QStringLiteral("Brak typu")); break;
        default: break;
        }
    }
}

template <class Row, class Pred>
void StatisticsStep::writeListing(const QString& title, const QVector<Row>& rows, Pred pred, LoanCategory cat)
{
    core::Document& d = s_.reportDoc;
    d.setCell(1, row_++, title);
    d.setCell(d.setCell(0, row_, QStringLiteral("Nr umowy")), row_, QStringLiteral("Kwota pożyczki"));
    ++row_;
    for (const Row& r : rows) {
        if (!pred(r))
            continue;
        d.setCell(d.setCell(0, row_, r.idText), row_, r.amountText);
        ++row_;
    }
    d.setCell(d.setCell(0, row_, QStringLiteral("Ilosc")), row_, QString::number(st_.count[cat]));
    ++row_;
    lastSumRow_ = row_;
    d.setCell(d.setCell(0, row_, QStringLiteral("Suma pożyczek")), row_, core::generalNumber(st_.sum[cat]));
    row_ += 2;
}

void StatisticsStep::writeSizeListings()
{
    // clang-format off
    const struct { const char* title; qint64 size; LoanCategory cat; } listings[] = {
        {"Mikro", 1, Mikro}, {"Male", 2, Male}, {"Srednie", 3, Srednie}, {"Inne", 4, Inne},
        {"Ekonomi społecznej", 5, Eko},
    };
    // clang-format on
    for (const auto& l : listings)
        writeListing(QString::fromUtf8(l.title), src_->sizeRows(), [&](const SizeRow& r) { return r.size == l.size; },
                     l.cat);
}

void StatisticsStep::passPurposes()
{
    for (const PurposeRow& r : src_->purposeRows()) {
        pulse();
        const bool fresh = isNew(r.id);
        if (r.kod == QLatin1String("001"))
            st_.add(Obrotowe, r.a, fresh);
        else if (r.kod == QLatin1String("002"))
            st_.add(Inwestycyjne, r.a, fresh);
        else if (r.kod == QLatin1String("003"))
            st_.add(InwestObrotowe, r.a, fresh);
        else if (r.kod.isEmpty() || r.kod == QLatin1String("0"))
            addError(r, ColPurpose, QStringLiteral("Brak przeznaczenia"));
    }
}

void StatisticsStep::writePurposeListings()
{
    // clang-format off
    const struct { const char* title; const char* kod; LoanCategory cat; } listings[] = {
        {"Obrotowe", "001", Obrotowe}, {"Inwestycyjne", "002", Inwestycyjne},
        {"Inwestycyjno-obrotowe", "003", InwestObrotowe},
    };
    // clang-format on
    for (const auto& l : listings)
        writeListing(QString::fromUtf8(l.title), src_->purposeRows(),
                     [&](const PurposeRow& r) { return r.kod == QLatin1String(l.kod); }, l.cat);
}

void StatisticsStep::passSectors()
{
    core::Document& d = s_.reportDoc;
    for (const SectorRow& r : src_->sectorRows()) {
        pulse();
        const bool fresh = isNew(r.id);
        const ActivityCode pkd = src_->activityCode(r.client);
        const int code = sectorCode(pkd.podklasa, pkd.dzial);
        if (const auto sector = sectorOf(code))
            st_.add(*sector, r.a, fresh);
        if (code > 0) {
            int c = d.setCell(0, row_, r.idText);
            c = d.setCell(c, row_, r.amountText);
            d.setCell(c, row_, pkd.podklasa.isEmpty() ? pkd.dzial : pkd.podklasa);
            ++row_;
        } else {
            addError(r, ColSector, QStringLiteral("Brak numeru PKD"));
        }
    }
}

void StatisticsStep::writeSectorSummaries()
{
    // clang-format off
    const struct { const char* name; LoanCategory cat; } summaries[] = {
        {"Rolnictwo...", Rolnictwo}, {"Górnictwo..", Gornictwo}, {"Przetwór..", Przetworstwo},
        {"Wytwarzanie..", Energia}, {"Budownictwo", Budownictwo}, {"Handel", Handel},
        {"Transport", Transport}, {"Pozos. usł", Uslugi}, {"Inne rodz. dział.", InneDzialalnosci},
    };
    // clang-format on
    core::Document& d = s_.reportDoc;
    for (const auto& sm : summaries) {
        d.setCell(0, row_++, QString::fromUtf8(sm.name));
        d.setCell(d.setCell(0, row_, QStringLiteral("Ilosc")), row_, QString::number(st_.count[sm.cat]));
        ++row_;
        d.setCell(d.setCell(0, row_, QStringLiteral("Suma pożyczek")), row_, core::generalNumber(st_.sum[sm.cat]));
        row_ += 2;
    }
}

void StatisticsStep::passStatus()
{
    core::Document& d = s_.reportDoc;
    for (const StatusRow& r : src_->statusRows()) {
        pulse();
        const bool fresh = isNew(r.id);
        if (const auto days = businessAgeDays(r.start, r.payout))
            st_.add(*days > 365.0 ? Kontynuujacy : Rozpoczynajacy, r.a, fresh);
        else
            addError(r, ColStatus, QStringLiteral("Brak Daty dział"));

        if (r.plec == 1) {
            st_.add(Kobieta, r.a, fresh);
        } else if (r.plec == 2) {
            st_.add(Mezczyzna, r.a, fresh);
        } else {
            st_.add(InnaPlec, r.a, fresh);
            addError(r, ColGender, QStringLiteral("niewybrany"));
        }

        st_.add(r.ru == 1 ? PierwszyRaz : Kolejny, r.a, fresh);

        if (r.obszar == 1)
            st_.add(Miejski, r.a, fresh);
        else if (r.obszar == 2 || r.obszar == 3)
            st_.add(Wiejski, r.a, fresh);
        else
            addError(r, ColArea, QStringLiteral("Brak obszaru"));

        int c = d.setCell(0, row_, r.idText);
        c = d.setCell(c, row_, core::generalNumber(r.a));
        c = d.setCell(c, row_, r.start && r.start->isValid() ? core::shortDate(r.start->date()) : QString());
        c = d.setCell(c, row_, genderText(r.plec));
        c = d.setCell(c, row_, clientKindText(r.ru));
        d.setCell(c, row_, areaText(r.obszar));
        ++row_;
    }
    const int lastRow = row_ - 1;
    row_ = lastRow + 2;
    d.setCell(0, row_++, QStringLiteral("SUMA"));
    d.setCell(d.setCell(0, row_, QStringLiteral("Ilość")), row_,
              QString::number(qint64(st_.count[Rozpoczynajacy]) + st_.count[Kontynuujacy]));
    ++row_;
    d.setCell(d.setCell(0, row_, QStringLiteral("Suma pożyczek")), row_,
              core::generalNumber(st_.sum[Rozpoczynajacy] + st_.sum[Kontynuujacy]));
    ++row_;
}

} // namespace

StatisticsOutcome runLoanStatistics(data::Session& session, int reportRow)
{
    StatisticsStep step(session, reportRow);
    return step.run();
}

} // namespace import
