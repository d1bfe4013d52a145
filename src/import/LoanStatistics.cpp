#include "import/LoanStatistics.h"

#include <QHash>
#include <QVector>

#include <utility>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "core/PeriodSheet.h"
#include "core/Progress.h"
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

    LoanSources src_;
    core::Progress& progress_;
    StatisticsResult r_;
};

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

    // The clients' names of the error rows, read once for all of them.
    QVector<qint64> ids;
    ids.reserve(qsizetype(r_.errors.size()));
    for (const ErrorRow& e : r_.errors)
        ids.append(e.id);
    const QHash<qint64, QString> names = src_.clientNames(ids);
    for (ErrorRow& e : r_.errors)
        e.name = names.value(e.id);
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
    r_.errors.push_back(ErrorRow{r.id, r.idText, r.a, axis, text, QString()});
}

void Classifier::passSizes()
{
    LoanStatistics& st = r_.stats;
    for (const SizeRow& r : src_.sizeRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        st.add(LoanCategory(Band1 + amountBand(r.amount) - 1), r.a, fresh);
        switch (r.size) {
        case 1: st.add(Mikro, r.a, fresh); break;
        case 2: st.add(Male, r.a, fresh); break;
        case 3: st.add(Srednie, r.a, fresh); break;
        case 4: st.add(Inne, r.a, fresh); break;
        case 5:
            st.add(Eko, r.a, fresh);
            st.add(Inne, r.a, fresh);
            break;
        case 0: addError(r, ErrorAxis::Size, QStringLiteral("Brak typu")); break;
        default: break;
        }
    }
}

void Classifier::passPurposes()
{
    LoanStatistics& st = r_.stats;
    for (const PurposeRow& r : src_.purposeRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        if (r.kod == QLatin1String("001"))
            st.add(Obrotowe, r.a, fresh);
        else if (r.kod == QLatin1String("002"))
            st.add(Inwestycyjne, r.a, fresh);
        else if (r.kod == QLatin1String("003"))
            st.add(InwestObrotowe, r.a, fresh);
        else if (r.kod.isEmpty() || r.kod == QLatin1String("0"))
            addError(r, ErrorAxis::Purpose, QStringLiteral("Brak przeznaczenia"));
    }
}

void Classifier::passSectors()
{
    for (const SectorRow& r : src_.sectorRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        const ActivityCode pkd = src_.activityCode(r.client);
        const int code = sectorCode(pkd.podklasa, pkd.dzial);
        if (const auto sector = sectorOf(code))
            r_.stats.add(*sector, r.a, fresh);
        if (code > 0)
            r_.sectors.push_back({r.idText, r.amountText, pkd.podklasa.isEmpty() ? pkd.dzial : pkd.podklasa});
        else
            addError(r, ErrorAxis::Sector, QStringLiteral("Brak numeru PKD"));
    }
}

void Classifier::passStatus()
{
    LoanStatistics& st = r_.stats;
    for (const StatusRow& r : src_.statusRows()) {
        progress_.pulse();
        const bool fresh = isNew(r.id);
        if (const auto days = businessAgeDays(r.start, r.payout))
            st.add(*days > 365.0 ? Kontynuujacy : Rozpoczynajacy, r.a, fresh);
        else
            addError(r, ErrorAxis::Status, QStringLiteral("Brak Daty dział"));

        if (r.plec == 1) {
            st.add(Kobieta, r.a, fresh);
        } else if (r.plec == 2) {
            st.add(Mezczyzna, r.a, fresh);
        } else {
            st.add(InnaPlec, r.a, fresh);
            addError(r, ErrorAxis::Gender, QStringLiteral("niewybrany"));
        }

        st.add(r.ru == 1 ? PierwszyRaz : Kolejny, r.a, fresh);

        if (r.obszar == 1)
            st.add(Miejski, r.a, fresh);
        else if (r.obszar == 2 || r.obszar == 3)
            st.add(Wiejski, r.a, fresh);
        else
            addError(r, ErrorAxis::Area, QStringLiteral("Brak obszaru"));
    }
}

} // namespace

bool StatisticsResult::hasAnythingToReport() const
{
    return !errors.empty() || disbursementMismatches > 0 || dictionaryFailed;
}

StatisticsResult computeStatistics(fb::Transaction& loanAccounting, const core::Period& period, core::Progress& progress)
{
    return Classifier(loanAccounting, period, progress).run();
}

} // namespace import
