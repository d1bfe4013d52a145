// tarvors-bench verify: the loan statistics' sources against the one-statement forms they
// replace (postings joined to the contract attributes and grouped), row by row, on a generated
// fund. Contracts with several applications are left out of the status comparison: there the
// status source has one row per contract on purpose.
#include "ImportBench.h"

#include <QElapsedTimer>
#include <QSet>
#include <QStringList>

#include <cstdio>

#include "core/Period.h"
#include "fb/Fb.h"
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

QString iso(const std::optional<QDateTime>& t) { return t && t->isValid() ? t->date().toString(Qt::ISODate) : QString(); }

int compare(const char* name, const QStringList& mine, const QStringList& theirs, double secs)
{
    int firstDiff = -1;
    for (int i = 0; i < std::max(mine.size(), theirs.size()); ++i)
        if (mine.value(i) != theirs.value(i)) {
            firstDiff = i;
            break;
        }
    std::printf("%-3s %6lld rows, one-statement form %.2f s: %s\n", name, (long long)theirs.size(), secs,
                firstDiff < 0 ? "same rows, same order" : "DIFFERENT");
    if (firstDiff >= 0)
        std::printf("    row %d: sources '%s', one statement '%s'\n", firstDiff, qPrintable(mine.value(firstDiff)),
                    qPrintable(theirs.value(firstDiff)));
    return firstDiff < 0 ? 0 : 1;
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
    return failures == 0 ? 0 : 1;
}

} // namespace bench
