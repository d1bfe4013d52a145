#include "import/LoanStatistics.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <utility>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "core/PeriodSheet.h"
#include "core/Progress.h"
#include "data/ContractRegister.h"
#include "fb/Fb.h"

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

namespace {

// The enterprise type of the client's size code (klient.wp); another code is no type, and 0 (or
// NULL) a missing one.
std::optional<LoanCategory> enterpriseTypeOf(qint64 size)
{
    // clang-format off
    static const struct { qint64 code; LoanCategory c; } types[] = {
        {1, Mikro}, {2, Male}, {3, Srednie}, {4, Inne}, {5, Eko},
    };
    // clang-format on
    for (const auto& t : types)
        if (size == t.code)
            return t.c;
    return std::nullopt;
}

} // namespace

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

// Classifies every loan of the period along the eight axes; what it finds missing becomes an
// error row of the result.
class Classifier {
public:
    Classifier(fb::Transaction& tr, const core::Period& period, core::Progress& progress)
        : src_(tr, period), progress_(progress)
    {
    }

    StatisticsResult run();

private:
    void checkDictionaries();
    void checkDisbursements();
    void addError(const SourceRow& r, ErrorAxis axis, const QString& text);
    void passSizes();
    void passPurposes();
    void passSectors();
    void passStatus();
    bool isNew(qint64 contract) const { return src_.isNew(contract); }
    // The register's record of a loan, made on its first row.
    ClassifiedLoan& loan(const SourceRow& r);
    void classify(const SourceRow& r, data::RegisterAxis axis, LoanCategory c) { loan(r).category[axis] = c; }

    LoanSources src_;
    core::Progress& progress_;
    StatisticsResult r_;
    QHash<qint64, size_t> loanIndex_;
};

ClassifiedLoan& Classifier::loan(const SourceRow& r)
{
    const auto it = loanIndex_.constFind(r.id);
    if (it != loanIndex_.cend())
        return r_.loans[*it];
    loanIndex_.insert(r.id, r_.loans.size());
    ClassifiedLoan l;
    l.id = r.id;
    l.amount = r.amount;
    l.isNew = isNew(r.id);
    r_.loans.push_back(l);
    return r_.loans.back();
}

StatisticsResult Classifier::run()
{
    // Checks that only add header lines to the error report.
    checkDictionaries();
    src_.loadPeriodAmounts();
    checkDisbursements();
    progress_.setValue(46);

    src_.loadFirstTranches();
    passSizes();
    for (int b = Band1; b <= Band6; ++b) {
        r_.stats.bandCountTotal += r_.stats.count[b];
        r_.stats.bandSumTotal += r_.stats.sum[b];
    }
    r_.sizes = src_.sizeRows();
    progress_.setValue(50);
    progress_.setValue(54);

    passPurposes();
    r_.purposes = src_.purposeRows();
    progress_.setValue(58);
    progress_.setValue(62);

    src_.loadActivityCodes();
    passSectors();
    passStatus();
    r_.statuses = src_.statusRows();
    progress_.setValue(66);

    std::sort(r_.loans.begin(), r_.loans.end(),
              [](const ClassifiedLoan& a, const ClassifiedLoan& b) { return a.id < b.id; });

    // Every client's name, read once: for the error rows here and the contract register later
    // (whose active contracts this run does not know).
    r_.clientNames = src_.clientNames();
    for (ErrorRow& e : r_.errors)
        e.name = r_.clientNames.value(e.id);
    return std::move(r_);
}

void Classifier::checkDictionaries()
{
    const std::pair<int, const char*> dictionaries[] = {
        {4, "Baza-->Słowniki-->Cele pożyczki"},
        {30, "Baza-->Słowniki-->Rodzaj działalności"},
    };
    for (const auto& [parent, menu] : dictionaries) {
        if (!src_.dictionaryLacksCodes(parent))
            continue;
        r_.dictionaryFailed = true;
        r_.errorHeader << QStringLiteral("Brak ustawień kodów w słownikach.")
                       << QStringLiteral("Proszę wybrać w programie Tarvo z menu \"") + QString::fromUtf8(menu)
                              + QStringLiteral("\",")
                       << QStringLiteral("a następnie ustawić kody zgodnie z dokumentacją (strona 6-8)");
    }
}

void Classifier::checkDisbursements()
{
    for (const auto& m : src_.disbursementMismatches()) {
        r_.errorHeader << QStringLiteral("Wykryto potencjalną niezgodność z raportem wypłat dla umowy nr ") + m.idText
                              + QStringLiteral(", Kwota winien=") + core::amountText11(m.disbursed)
                              + QStringLiteral("; Kwota kredytu=") + core::amountText11(m.loanAmount);
        ++r_.disbursementMismatches;
    }
}

void Classifier::addError(const SourceRow& r, ErrorAxis axis, const QString& text)
{
    loan(r);
    r_.errors.push_back(ErrorRow{r.id, r.idText, r.a, axis, text, QString()});
}

void Classifier::passSizes()
{
    LoanStatistics& st = r_.stats;
    for (const SizeRow& r : src_.sizeRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        const LoanCategory band = LoanCategory(Band1 + amountBand(r.amount) - 1);
        st.add(band, r.a, fresh);
        classify(r, data::Wielkosc, band);
        if (const auto type = enterpriseTypeOf(r.size)) {
            st.add(*type, r.a, fresh);
            // A social-economy loan is one of "Inne" too; the register keeps the narrower one.
            if (*type == Eko)
                st.add(Inne, r.a, fresh);
            classify(r, data::Typ, *type);
        } else if (r.size == 0) {
            addError(r, ErrorAxis::Size, data::errorTextOf(data::Typ));
        } else {
            loan(r);
        }
    }
}

void Classifier::passPurposes()
{
    LoanStatistics& st = r_.stats;
    for (const PurposeRow& r : src_.purposeRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        auto add = [&](LoanCategory c) {
            st.add(c, r.a, fresh);
            classify(r, data::Przeznaczenie, c);
        };
        if (r.kod == QLatin1String("001"))
            add(Obrotowe);
        else if (r.kod == QLatin1String("002"))
            add(Inwestycyjne);
        else if (r.kod == QLatin1String("003"))
            add(InwestObrotowe);
        else if (r.kod.isEmpty() || r.kod == QLatin1String("0"))
            addError(r, ErrorAxis::Purpose, data::errorTextOf(data::Przeznaczenie));
        else
            loan(r);
    }
}

void Classifier::passSectors()
{
    for (const SectorRow& r : src_.sectorRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        const ActivityCode pkd = src_.activityCode(r.client);
        const int code = sectorCode(pkd.podklasa, pkd.dzial);
        ClassifiedLoan& l = loan(r);
        if (const auto sector = sectorOf(code)) {
            r_.stats.add(*sector, r.a, fresh);
            l.category[data::Sektor] = *sector;
        }
        if (code > 0) {
            l.pkd = pkd.podklasa.isEmpty() ? pkd.dzial : pkd.podklasa;
            r_.sectors.push_back({r.idText, r.amountText, l.pkd});
        } else {
            addError(r, ErrorAxis::Sector, data::errorTextOf(data::Sektor));
        }
    }
}

void Classifier::passStatus()
{
    LoanStatistics& st = r_.stats;
    for (const StatusRow& r : src_.statusRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        auto add = [&](data::RegisterAxis axis, LoanCategory c) {
            st.add(c, r.a, fresh);
            classify(r, axis, c);
        };
        loan(r);
        if (const auto days = businessAgeDays(r.start, r.payout))
            add(data::Status, *days > 365.0 ? Kontynuujacy : Rozpoczynajacy);
        else
            addError(r, ErrorAxis::Status, data::errorTextOf(data::Status));

        if (r.plec == 1) {
            add(data::Plec, Kobieta);
        } else if (r.plec == 2) {
            add(data::Plec, Mezczyzna);
        } else {
            add(data::Plec, InnaPlec);
            addError(r, ErrorAxis::Gender, data::errorTextOf(data::Plec));
        }

        add(data::RodzajKlienta, r.ru == 1 ? PierwszyRaz : Kolejny);

        if (r.obszar == 1)
            add(data::Obszar, Miejski);
        else if (r.obszar == 2 || r.obszar == 3)
            add(data::Obszar, Wiejski);
        else
            addError(r, ErrorAxis::Area, data::errorTextOf(data::Obszar));
    }
}

} // namespace

bool StatisticsResult::hasAnythingToReport() const
{
    return !errors.empty() || disbursementMismatches > 0 || dictionaryFailed;
}

StatisticsResult computeStatistics(fb::Transaction& loanAccounting, const core::Period& period,
                                   core::Progress& progress)
{
    return Classifier(loanAccounting, period, progress).run();
}

} // namespace import
