#include "import/LoanStatisticsSources.h"

#include <QSet>

#include "core/Formats.h"
#include "fb/Fb.h"

namespace import {

namespace {

// Disbursements of the period per contract, driven by the posting date index. The account
// column is kept out of index use: with a bound date the optimizer otherwise looks postings up
// per account through both indexes at once, which on a real fund's postings is orders of
// magnitude slower than one range over the dates.
const char* const kPeriodAmounts =
    "select s.nrumowy, sum(d.kwota_wn) from dekret d, stan s, plankt p "
    "where d.idstanu+0=s.idstan and s.konto=p.nr_kt and p.typkonta=1 and d.koddok='WY' and d.infdod<>'ST' "
    "and d.datadekretu>=:d0 and d.datadekretu<=:d1 group by s.nrumowy";

const char* const kLoanAmounts = "select u.idumowy, u.kwotakredytu, count(*) from umowy u "
                                 "group by u.idumowy, u.kwotakredytu order by u.idumowy, u.kwotakredytu";

const char* const kSizes = "select u.idumowy, k.wp, k.datarozdz, count(*) from umowy u "
                           "left outer join klient k on u.nrklienta=k.nr_klienta "
                           "group by u.idumowy, k.wp, k.datarozdz order by u.idumowy, k.wp, k.datarozdz";

const char* const kPurposes =
    "select u.idumowy, sl.kod, count(*) from umowy u left outer join slownik sl on u.cpozyczki=sl.nr "
    "group by u.idumowy, sl.kod order by u.idumowy, sl.kod";

const char* const kClients = "select u.idumowy, u.nrklienta, count(*) from umowy u "
                             "group by u.idumowy, u.nrklienta order by u.idumowy, u.nrklienta";

const char* const kStatus =
    "select x.idumowy, x.wp, x.datarozdz, x.plec, x.ru, x.datawyplaty, x.obszar, count(*) from ("
    "select u.idumowy, k.wp, k.datarozdz, k.plec, u.ru, u.datawyplaty, "
    "(select min(w.obszar) from wnioski w where w.idumowy=u.idumowy) as obszar "
    "from umowy u left outer join klient k on u.nrklienta=k.nr_klienta) x "
    "group by x.idumowy, x.wp, x.datarozdz, x.plec, x.ru, x.datawyplaty, x.obszar "
    "order by x.idumowy, x.wp, x.datarozdz, x.plec, x.ru, x.datawyplaty, x.obszar";

// The schedule's first row, ordered by date: a NULL date sorts first and then reads as no date.
const char* const kFirstTranches =
    "select s.nrumowy, min(t.DataTranszy), count(*) - count(t.DataTranszy) from Terminarz t, stan s "
    "where t.idstanu=s.idstan and t.KwTranszy>0 group by s.nrumowy";

// Main code first; among equal flags the order the rows were stored in.
const char* const kActivityCodes =
    "select p.klient, s.podklasa, s.dzial from pkd p left outer join pkd_slownik s on p.ID_SL_PKD=s.idslownika "
    "order by p.klient, p.glowny desc, p.rdb$db_key";

// The name is joined here rather than in the statement: the engine refuses to join the 8-bit
// bytes of CHARACTER SET NONE columns to a UTF8 literal ("Malformed string").
const char* const kClientNames = "select u.idumowy, k.status, k.imie, k.nazwisko, k.nazwanip from klient k, umowy u "
                                 "where k.nr_klienta=u.nrklienta";

std::optional<QDateTime> optionalTimestamp(const fb::Query& q, int i)
{
    if (q.isNull(i))
        return std::nullopt;
    return q.timestamp(i);
}

} // namespace

QString clientName(const std::optional<QString>& status, const std::optional<QString>& imie,
                   const std::optional<QString>& nazwisko, const QString& nazwanip)
{
    // A person: first name, a blank, surname; a NULL part makes the whole name NULL, i.e. empty.
    // status compares as the engine compares texts, trailing blanks aside.
    QString st = status.value_or(QString());
    while (st.endsWith(QLatin1Char(' ')))
        st.chop(1);
    if (status && st == QLatin1String("K"))
        return imie && nazwisko ? *imie + QLatin1Char(' ') + *nazwisko : QString();
    return nazwanip;
}

LoanSources::LoanSources(fb::Transaction& tr, const core::Period& period)
    : tr_(tr), start_(period.first()), end_(period.last())
{
}

bool LoanSources::dictionaryLacksCodes(int parent)
{
    fb::Query q(tr_, QStringLiteral("select count(s.nr) from slownik s where s.rodzic=:d0"));
    q.bindInt(0, parent);
    q.execute();
    const qint64 size = q.next() ? q.integer(0) : 0;
    q.close();
    if (size <= 0)
        return true;
    fb::Query q2(
        tr_, QStringLiteral("select count(s.nr) from slownik s where s.rodzic=:d0 and (s.kod='' or s.kod is null)"));
    q2.bindInt(0, parent);
    q2.execute();
    const qint64 missing = q2.next() ? q2.integer(0) : 0;
    q2.close();
    return missing > 0;
}

void LoanSources::loadPeriodAmounts()
{
    amounts_.clear();
    fb::Query q(tr_, QString::fromLatin1(kPeriodAmounts));
    q.bindDate(0, start_);
    q.bindDate(1, end_);
    q.execute();
    while (q.next()) {
        if (q.isNull(0) || q.isNull(1))
            continue; // no contract, or no amount: the sum is NULL and fails every comparison
        amounts_.insert(q.integer(0), {q.money(1), q.text(1)});
    }
}

bool LoanSources::join(qint64 id, const QString& idText, qint64 multiplicity, SourceRow& base) const
{
    const auto it = amounts_.constFind(id);
    if (it == amounts_.cend())
        return false;
    base.amount = multiplicity == 1 ? it->sum : core::Money::fromRaw(it->sum.raw() * multiplicity);
    if (base.amount <= core::Money())
        return false;
    base.id = id;
    base.idText = idText;
    // The column's own text, with the locale's decimal separator as the documents show numbers.
    base.amountText = multiplicity == 1 ? it->text : base.amount.toPlainString();
    const QChar sep = core::localeDecimalSeparator();
    if (sep != QLatin1Char('.'))
        base.amountText.replace(QLatin1Char('.'), sep);
    base.a = base.amount.toDouble();
    return true;
}

QVector<DisbursementMismatch> LoanSources::disbursementMismatches()
{
    QVector<DisbursementMismatch> out;
    fb::Query q(tr_, QString::fromLatin1(kLoanAmounts));
    q.execute();
    while (q.next()) {
        if (q.isNull(0) || q.isNull(1))
            continue;
        const auto it = amounts_.constFind(q.integer(0));
        if (it == amounts_.cend())
            continue;
        const core::Money disbursed = core::Money::fromRaw(it->sum.raw() * q.integer(2));
        if (disbursed == q.money(1))
            continue;
        out.append({q.text(0), disbursed.toDouble(), q.real(1)});
    }
    return out;
}

void LoanSources::loadFirstTranches()
{
    firstTranche_.clear();
    fb::Query q(tr_, QString::fromLatin1(kFirstTranches));
    q.execute();
    while (q.next()) {
        if (q.isNull(0))
            continue;
        std::optional<QDate> first;
        if (q.integer(2) == 0 && !q.isNull(1))
            first = q.date(1);
        firstTranche_.insert(q.integer(0), first);
    }
}

bool LoanSources::isNew(qint64 contract) const
{
    const auto it = firstTranche_.constFind(contract);
    if (it == firstTranche_.cend() || !it->has_value())
        return false;
    return **it >= start_ && **it <= end_;
}

const QVector<SizeRow>& LoanSources::sizeRows()
{
    if (!size_) {
        size_.emplace();
        fb::Query q(tr_, QString::fromLatin1(kSizes));
        q.execute();
        while (q.next()) {
            SizeRow r;
            if (q.isNull(0) || !join(q.integer(0), q.text(0), q.integer(3), r))
                continue;
            r.size = q.integer(1);
            size_->append(r);
        }
    }
    return *size_;
}

const QVector<PurposeRow>& LoanSources::purposeRows()
{
    if (!purpose_) {
        purpose_.emplace();
        fb::Query q(tr_, QString::fromLatin1(kPurposes));
        q.execute();
        while (q.next()) {
            PurposeRow r;
            if (q.isNull(0) || !join(q.integer(0), q.text(0), q.integer(2), r))
                continue;
            r.kod = q.text(1);
            purpose_->append(r);
        }
    }
    return *purpose_;
}

const QVector<SectorRow>& LoanSources::sectorRows()
{
    if (!sector_) {
        sector_.emplace();
        fb::Query q(tr_, QString::fromLatin1(kClients));
        q.execute();
        while (q.next()) {
            SectorRow r;
            if (q.isNull(0) || !join(q.integer(0), q.text(0), q.integer(2), r))
                continue;
            r.client = q.integer(1);
            sector_->append(r);
        }
    }
    return *sector_;
}

const QVector<StatusRow>& LoanSources::statusRows()
{
    if (!status_) {
        status_.emplace();
        fb::Query q(tr_, QString::fromLatin1(kStatus));
        q.execute();
        while (q.next()) {
            StatusRow r;
            if (q.isNull(0) || !join(q.integer(0), q.text(0), q.integer(7), r))
                continue;
            r.start = optionalTimestamp(q, 2);
            r.plec = q.integer(3);
            r.ru = q.integer(4);
            r.payout = optionalTimestamp(q, 5);
            r.obszar = q.integer(6);
            status_->append(r);
        }
    }
    return *status_;
}

void LoanSources::loadActivityCodes()
{
    activity_.clear();
    fb::Query q(tr_, QString::fromLatin1(kActivityCodes));
    q.execute();
    while (q.next()) {
        if (q.isNull(0))
            continue; // a code of no client belongs to nobody
        const qint64 client = q.integer(0);
        if (!activity_.contains(client))
            activity_.insert(client, {q.text(1), q.text(2)});
    }
}

ActivityCode LoanSources::activityCode(qint64 client) const
{
    return activity_.value(client);
}

QHash<qint64, QString> LoanSources::clientNames()
{
    return clientNamesOf(tr_);
}

QHash<qint64, QString> clientNamesOf(fb::Transaction& tr)
{
    QHash<qint64, QString> out;
    fb::Query q(tr, QString::fromLatin1(kClientNames));
    q.execute();
    while (q.next()) {
        const qint64 id = q.integer(0);
        if (!out.contains(id))
            out.insert(id, clientName(q.isNull(1) ? std::nullopt : std::optional<QString>(q.text(1)),
                                      q.isNull(2) ? std::nullopt : std::optional<QString>(q.paddedText(2)),
                                      q.isNull(3) ? std::nullopt : std::optional<QString>(q.paddedText(3)), q.text(4)));
    }
    return out;
}

} // namespace import
