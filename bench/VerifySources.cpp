// tarvors-bench verify: the loan statistics' sources against the one-statement forms they
// replace (postings joined to the contract attributes and grouped), row by row, on a generated
// fund. Contracts with several applications are left out of the status comparison: there the
// status source has one row per contract on purpose. Then the active and lost loans against
// their statements as first written: every balance statement on its own, the arrears procedure
// asked once per active contract.
#include "ImportBench.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>

#include <cstdio>

#include <cmath>

#include "core/Document.h"
#include "core/Formats.h"
#include "core/Progress.h"
#include "core/Period.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "import/ActiveLost.h"
#include "import/ImportReport.h"
#include "import/LoanStatisticsSources.h"

namespace bench {

namespace {

// clang-format off
const char* const kS0 =
    "select sum(d.kwota_wn),u.kwotakredytu,u.idumowy from dekret d,stan s,umowy u,plankt p where d.idstanu=s.idstan "
    "and s.nrumowy=u.idumowy and s.konto=p.nr_kt and p.typkonta=1 and d.datadekretu>=:D0 and d.datadekretu<=:D1 and "
    "d.koddok='WY' and d.infdod<>'ST' group by u.idumowy,u.kwotakredytu having sum(d.kwota_wn)-u.kwotakredytu<>0";
const char* const kS1 =
    "select s.nrumowy,Sum(Kwota_Wn),k.wp,k.datarozdz from stan s,dekret d,plankt p, umowy u left outer join klient k "
    "on u.nrklienta=k.nr_klienta where d.idstanu=s.idstan and s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and "
    "KoDDok='WY' and InfDod<>'ST' and DataDekretu>=:d0 and DataDekretu<=:d1 and p.typkonta=1 group by "
    "nrumowy,k.wp,k.datarozdz having Sum(Kwota_Wn)>0";
const char* const kS2 =
    "select s.nrumowy,Sum(Kwota_Wn),sl.kod from stan s,dekret d,plankt p, umowy u left outer join slownik sl on "
    "u.cpozyczki=sl.nr where d.idstanu=s.idstan and  s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and KoDDok='WY' and "
    "InfDod<>'ST' and DataDekretu>=:d0 and DataDekretu<=:d1 and p.typkonta=1 group by nrumowy,sl.kod having "
    "Sum(Kwota_Wn)>0";
const char* const kS3 =
    "select s.nrumowy,Sum(Kwota_Wn),u.nrklienta from stan s,dekret d,plankt p, umowy u where d.idstanu=s.idstan and  "
    "s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and KoDDok='WY' and InfDod<>'ST' and DataDekretu>=:d0 and "
    "DataDekretu<=:d1 and p.typkonta=1 group by nrumowy,u.nrklienta having Sum(Kwota_Wn)>0";
const char* const kS4 =
    "select s.nrumowy,Sum(Kwota_Wn),k.wp,k.datarozdz,k.plec,u.ru,u.datawyplaty,w.obszar from stan s,dekret d,plankt p, "
    "umowy u left outer join klient k on u.nrklienta=k.nr_klienta left outer join wnioski w on w.idumowy=u.idumowy "
    "where d.idstanu=s.idstan and s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and KoDDok='WY' and InfDod<>'ST' and "
    "DataDekretu>=:d0 and DataDekretu<=:d1 and p.typkonta=1 group by "
    "nrumowy,k.wp,k.datarozdz,k.plec,u.ru,u.datawyplaty,w.obszar having Sum(Kwota_Wn)>0";

// Active and lost loans. A1 active (amount first); A3 arrears of one contract; A4 terminated;
// A5 lost in the period; A6 the same, identifiers only; A7 the balance total of the lost.
const char* const kA1 =
    "select sum(d.kwota_wn-d.kwota_ma),s.nrumowy from dekret d,stan s,plankt p, umowy u where d.idstanu=s.idstan and "
    "s.nrumowy=u.idumowy and s.konto=p.nr_kt and p.typkonta in (1,2) and d.datadekretu<=:d0 and ((u.rezerwa is null "
    "or u.rezerwa<>5) or (u.rezerwa=5 and u.data_rez>=:D1)) and not u.rozliczony='Win' and not u.rozliczony='4' "
    "group by s.nrumowy having sum(d.kwota_wn-d.kwota_ma)>0";
const char* const kA3 = "select * from zaleglosci_aktualne (0,:d0,:d1,0)";
const char* const kA4 =
    "select sum(d.kwota_wn-d.kwota_ma), u.idumowy from dekret d,stan s,umowy u,plankt p where  d.idstanu=s.idstan and "
    "s.nrumowy=u.idumowy and s.konto=p.nr_kt and p.typkonta in (1,2) and d.datadekretu<=:d0 and (u.rozliczony='4' or "
    "u.rozliczony='Win') group by u.idumowy having sum(d.kwota_wn-d.kwota_ma)>0;";
const char* const kA5 =
    "select sum(d.kwota_wn-d.kwota_ma), u.idumowy from dekret d,stan s,umowy u,plankt p where  d.idstanu=s.idstan and "
    "s.nrumowy=u.idumowy and s.konto=p.nr_kt and p.typkonta in (1,2) and d.datadekretu<=:d0 and (u.rezerwa=5 and "
    "((u.data_rez>=:d1 and u.data_rez<=:d2) or (u.data_rez is null))) group by u.idumowy having "
    "sum(d.kwota_wn-d.kwota_ma)>0;";
const char* const kA6 =
    "select u.idumowy from dekret d,stan s,umowy u,plankt p where d.idstanu=s.idstan and s.nrumowy=u.idumowy and "
    "s.konto=p.nr_kt and p.typkonta in (1,2) and d.datadekretu<=:d0 and (u.rezerwa=5 and ((u.data_rez>=:d1 and "
    "u.data_rez<=:d2) or (u.data_rez is null))) group by u.idumowy having sum(d.kwota_wn-d.kwota_ma)>0;";
const char* const kA7 =
    "select sum(d.kwota_wn-d.kwota_ma) from dekret d,stan s,umowy u,plankt p where d.idstanu=s.idstan and "
    "s.nrumowy=u.idumowy and s.konto=p.nr_kt and p.typkonta in (1,2) and d.datadekretu<=:d0 and (u.rezerwa=5 and "
    "((u.data_rez>=:d1 and u.data_rez<=:d2) or (u.data_rez is null)));";
// clang-format on

// Rows as "c0|c1|..." with NULL read as the sources read it (0 for the numeric columns given).
QStringList literal(fb::Transaction& tr, const char* sql, const core::Period& p, QSet<int> zeroNull, double* secs)
{
    QElapsedTimer t;
    t.start();
    QStringList out;
    fb::Query q(tr, QString::fromLatin1(sql));
    q.bindDate(0, p.first());
    q.bindDate(1, p.last());
    q.execute();
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.columnCount(); ++i)
            cols << (q.isNull(i) ? (zeroNull.contains(i) ? QStringLiteral("0") : QString()) : q.text(i));
        out << cols.join(u'|');
    }
    *secs = t.nsecsElapsed() / 1e9;
    return out;
}

QString iso(const std::optional<QDateTime>& t)
{
    return t && t->isValid() ? t->date().toString(Qt::ISODate) : QString();
}

int compare(const char* name, const QStringList& mine, const QStringList& theirs, double secs,
            const char* what = "one-statement form")
{
    int firstDiff = -1;
    for (int i = 0; i < std::max(mine.size(), theirs.size()); ++i)
        if (mine.value(i) != theirs.value(i)) {
            firstDiff = i;
            break;
        }
    std::printf("%-3s %6lld rows, %s %.2f s: %s\n", name, (long long)theirs.size(), what, secs,
                firstDiff < 0 ? "same rows, same order" : "DIFFERENT");
    if (firstDiff >= 0)
        std::printf("    row %d: sources '%s', one statement '%s'\n", firstDiff, qPrintable(mine.value(firstDiff)),
                    qPrintable(theirs.value(firstDiff)));
    return firstDiff < 0 ? 0 : 1;
}

// The report section's rows as "c0|c1", with '.' as the decimal point.
QStringList sectionRows(const core::Document& doc)
{
    QStringList out;
    const QChar sep = core::localeDecimalSeparator();
    for (int r = 0; r < doc.rowCount(); ++r) {
        QString line = doc.cell(0, r) + u'|' + doc.cell(1, r);
        if (sep != u'.')
            line.replace(sep, u'.');
        out << line;
    }
    return out;
}

// The same section from the statements as first written, laid out as the import lays it out.
QStringList literalSection(fb::Transaction& tr, const core::Period& p, double* secs)
{
    QElapsedTimer t;
    t.start();
    const auto dot = [](double v) { return core::generalNumber(v, u'.'); };
    QStringList out;
    struct Row {
        QString id;
        QString amountText;
        double amount;
    };
    const auto section = [&](const QString& heading, const QList<Row>& rows) {
        out << QStringLiteral("Nr umowy|") + heading;
        double total = 0;
        for (const Row& r : rows) {
            out << r.id + u'|' + r.amountText;
            total += r.amount;
        }
        out << QStringLiteral("Razem|") + dot(total) << QStringLiteral("|") << QStringLiteral("|");
        return total;
    };
    // amount first, contract second; the amount's text kept as the engine writes it
    const auto rowsOf = [&](const char* sql, bool threeDates) {
        QList<Row> rows;
        fb::Query q(tr, QString::fromLatin1(sql));
        q.bindDate(0, p.last()).bindDate(1, threeDates ? p.first() : p.last()).bindDate(2, p.last());
        q.execute();
        while (q.next())
            rows.append({q.text(1), q.text(0), q.real(0)});
        return rows;
    };
    const auto active = rowsOf(kA1, false);
    const double a = section(QStringLiteral("Kwota pożyczki aktywnej"), active);
    QList<int> days;
    {
        fb::Query q(tr, QString::fromLatin1(kA3));
        for (const auto& r : active) {
            q.bindInt(0, r.id.toLongLong()).bindTimestamp(1, p.end());
            q.execute();
            days << (q.next() ? int(std::llround(q.real(0))) : 0);
            q.close();
        }
    }
    const auto band = [&](int from, int to) {
        QList<Row> rows;
        for (int i = 0; i < active.size(); ++i)
            if (days[i] >= from && days[i] <= to)
                rows << active[i];
        return rows;
    };
    section(QStringLiteral("Kwota pożyczki spłacanej terminowo"), band(INT32_MIN, 30));
    section(QStringLiteral("Kwota pożyczki o opóźnieniu w spłacie 31-90 dni"), band(31, 90));
    section(QStringLiteral("Kwota pożyczki o opóźnieniu w spłacie 90 dni"), band(91, INT32_MAX));
    section(QStringLiteral("Kwota pożyczki wypowiedzianej"), rowsOf(kA4, false));
    section(QStringLiteral("Kwota pożyczki straconej"), rowsOf(kA5, true));
    qint64 lostIds = 0;
    double lostTotal = 0;
    {
        fb::Query q(tr, QString::fromLatin1(kA6));
        q.bindDate(0, p.last()).bindDate(1, p.first()).bindDate(2, p.last());
        q.execute();
        while (q.next())
            ++lostIds;
        fb::Query v(tr, QString::fromLatin1(kA7));
        v.bindDate(0, p.last()).bindDate(1, p.first()).bindDate(2, p.last());
        v.execute();
        lostTotal = v.next() ? v.real(0) : 0.0;
    }
    const double byCount = active.isEmpty() ? 0 : double(lostIds) / double(active.size()) * 100.0;
    const double byValue = a != 0 ? lostTotal / a * 100.0 : 0;
    out << QStringLiteral("|Współczynnik strat w danym okresie") << QStringLiteral("|Liczba")
        << QStringLiteral("dzielna|") + QString::number(lostIds)
        << QStringLiteral("dzielnik|") + QString::number(active.size())
        << QStringLiteral("Wynik|") + dot(core::roundHalfEven(byCount, 2)) + u'%' << QStringLiteral("|Wartość")
        << QStringLiteral("dzielna|") + dot(lostTotal) << QStringLiteral("dzielnik|") + dot(a)
        << QStringLiteral("Wynik|") + dot(core::roundHalfEven(byValue, 2)) << QStringLiteral("|") << QStringLiteral("|")
        << QStringLiteral("|Współczynnik strat w całym okresie");
    *secs = t.nsecsElapsed() / 1e9;
    return out;
}

int verifyActiveLost(const fb::ConnectParams& params, const core::Period& p)
{
    data::Session s;
    s.db.attachTarvo(params);
    core::NullProgress progress;
    QElapsedTimer t;
    t.start();
    const import::ActiveLostResult r = import::computeActiveLost(s.db.loanAccounting(), p, progress);
    const double mineSecs = t.nsecsElapsed() / 1e9;
    core::Document doc;
    import::writeActiveLostSection(doc, r, p, QDateTime::currentDateTime());
    const QStringList mine = sectionRows(doc);
    std::printf("active and lost loans of %d: %.2f s\n", p.first().year(), mineSecs);
    fb::Transaction tr(s.db.tarvo);
    double secs = 0;
    const QStringList theirs = literalSection(tr, p, &secs);
    return compare("A", mine, theirs, secs, "statements as first written");
}

} // namespace

int verifySources(const QString& loanDbPath, int year)
{
    fb::ConnectParams params;
    params.path = loanDbPath;
    params.user = QStringLiteral("SYSDBA");
    fb::Database db;
    db.attach(params);
    fb::Transaction tr(db);

    const core::Period p = core::Period::ofDays(QDate(year, 1, 1), QDate(year, 12, 31));

    QElapsedTimer t;
    t.start();
    import::LoanSources src(tr, p);
    src.loadPeriodAmounts();
    auto base = [](const import::SourceRow& r) { return r.idText + u'|' + r.amount.toPlainString(); };
    QStringList s0, s1, s2, s3, s4;
    for (const auto& m : src.disbursementMismatches())
        s0 << m.idText;
    for (const auto& r : src.sizeRows())
        s1 << base(r) + u'|' + QString::number(r.size);
    for (const auto& r : src.purposeRows())
        s2 << base(r) + u'|' + r.kod;
    for (const auto& r : src.sectorRows())
        s3 << base(r) + u'|' + QString::number(r.client);
    // Contracts with more than one application are compared only through the other sources.
    QSet<QString> several;
    {
        fb::Query q(tr, QStringLiteral("select idumowy from wnioski group by idumowy having count(*) > 1"));
        q.execute();
        while (q.next())
            several.insert(q.text(0));
    }
    for (const auto& r : src.statusRows())
        if (!several.contains(r.idText))
            s4 << base(r) + u'|' + iso(r.start) + u'|' + QString::number(r.plec) + u'|' + QString::number(r.ru) + u'|'
                      + iso(r.payout) + u'|' + QString::number(r.obszar);
    std::printf("sources of %d: %.2f s\n", year, t.nsecsElapsed() / 1e9);

    int failures = 0;
    double secs = 0;
    QStringList l;
    for (const QString& r : literal(tr, kS0, p, {}, &secs))
        l << r.section(u'|', 2, 2);
    failures += compare("S0", s0, l, secs);
    l.clear();
    for (const QString& r : literal(tr, kS1, p, {2}, &secs))
        l << r.section(u'|', 0, 2);
    failures += compare("S1", s1, l, secs);
    failures += compare("S2", s2, literal(tr, kS2, p, {}, &secs), secs);
    failures += compare("S3", s3, literal(tr, kS3, p, {2}, &secs), secs);
    l.clear();
    for (const QString& r : literal(tr, kS4, p, {4, 5, 7}, &secs)) {
        const QStringList c = r.split(u'|');
        if (!several.contains(c[0]))
            l << QStringList{c[0], c[1], c[3], c[4], c[5], c[6], c[7]}.join(u'|');
    }
    failures += compare("S4", s4, l, secs);
    failures += verifyActiveLost(params, p);
    return failures == 0 ? 0 : 1;
}

} // namespace bench
