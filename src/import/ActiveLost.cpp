#include "import/ActiveLost.h"

#include <QDateTime>

#include <cmath>
#include <unordered_map>
#include <vector>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "core/PeriodSheet.h"
#include "core/Progress.h"
#include "fb/Fb.h"

namespace import {

namespace {

// Every contract's balance at the period end in one statement, rows ascending by contract. The
// postings are summed per account first, on dekret alone in storage order (both index paths are
// kept out with "+ 0": the date index, or a lookup per posting, walks an index for each of
// millions of postings), and only the account sums are joined to stan and plankt: joining every
// posting first, by hash or by key, costs many times the scan itself on a large fund.
// Parameter: end.
const char* const kBalanceSums =
    "select s.nrumowy, sum(b.saldo) as saldo from "
    "(select d.idstanu + 0 as idstanu, sum(d.kwota_wn-d.kwota_ma) as saldo from dekret d "
    "where d.datadekretu + 0<=:d0 group by 1) b, stan s, plankt p "
    "where s.idstan=b.idstanu and s.konto=p.nr_kt and p.typkonta in (1,2) group by s.nrumowy";

// The balances, and the arrears of every contract that is active with a balance above zero: the
// procedure is called by the engine for those contracts only, on the same rows, rather than
// once per contract from here. Parameters: end (date), end (the moment of the arrears).
const char* const kBalancesAndArrears =
    "select c.nrumowy, c.saldo, case when c.saldo>0 and exists (select 1 from umowy u where u.idumowy=c.nrumowy "
    "and ((u.rezerwa is null or u.rezerwa<>5) or (u.rezerwa=5 and u.data_rez>=:d0)) and not u.rozliczony='Win' "
    "and not u.rozliczony='4') then (select first 1 z.%1 from zaleglosci_aktualne (0,c.nrumowy,:d1,0) z) end "
    "from (%2) c";

// Which sets each contract may belong to, judged by the engine so that NULLs, padding and date
// comparisons behave as in a join of the balances with umowy:
// active: not terminated or under collection, not marked lost before the end;
// terminated: rozliczony "4" or "Win";
// lost in the period: marked lost within the period, or without a loss date.
// Parameters: end, start, end.
const char* const kContracts =
    "select u.idumowy, "
    "case when ((u.rezerwa is null or u.rezerwa<>5) or (u.rezerwa=5 and u.data_rez>=:d0)) and not u.rozliczony='Win' "
    "and not u.rozliczony='4' then 1 else 0 end, "
    "case when (u.rozliczony='4' or u.rozliczony='Win') then 1 else 0 end, "
    "case when (u.rezerwa=5 and ((u.data_rez>=:d1 and u.data_rez<=:d2) or (u.data_rez is null))) then 1 else 0 end "
    "from umowy u";

// Days of capital arrears of one contract at a moment: the first column of the first row.
const char* const kArrears = "select * from zaleglosci_aktualne (0,:d0,:d1,0)";

// The procedure's first column as an identifier: its name is the loan-accounting program's own.
QString arrearsColumn(fb::Transaction& tr)
{
    fb::Query q(tr, QString::fromLatin1(kArrears));
    QString name = q.columnName(0);
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString balancesAndArrears(const QString& column)
{
    return QString::fromLatin1(kBalancesAndArrears).arg(column, QString::fromLatin1(kBalanceSums));
}

// How many of a contract's umowy rows admit it to each set. A join repeats the balance once
// per admitting row, so a count above 1 multiplies it, as summing the joined rows would.
struct Admitted {
    qint64 active = 0;
    qint64 terminated = 0;
    qint64 lost = 0;
};

// A balance's text as the engine writes the exact sum ("1234.5", "300"), shown with the
// locale's separator like the totals.
QString amountText(core::Money m)
{
    QString t = m.toPlainString();
    const QChar sep = core::localeDecimalSeparator();
    if (sep != QLatin1Char('.'))
        t.replace(QLatin1Char('.'), sep);
    return t;
}

} // namespace

ActiveLostResult computeActiveLost(fb::Transaction& tr, const core::Period& period, core::Progress& progress)
{
    ActiveLostResult r;
    ActiveLostFigures& f = r.figures;
    const QDate start = period.first();
    const QDate end = period.last();

    std::unordered_map<qint64, Admitted> admitted;
    {
        fb::Query q(tr, QString::fromLatin1(kContracts));
        q.bindDate(0, end).bindDate(1, start).bindDate(2, end);
        q.execute();
        while (q.next()) {
            if (q.isNull(0))
                continue; // joins nothing
            Admitted& a = admitted[q.integer(0)];
            a.active += q.integer(1);
            a.terminated += q.integer(2);
            a.lost += q.integer(3);
        }
    }

    // One pass over the balances (ascending contract) sorts every contract into the sets that
    // admit it; a set lists those with a balance above zero. The lost total takes every lost
    // contract, whatever its balance.
    std::vector<ListedContract> active;
    core::Money lostTotalExact;
    {
        fb::Query q(tr, balancesAndArrears(arrearsColumn(tr)));
        q.bindDate(0, end).bindTimestamp(1, period.end());
        q.execute();
        while (q.next()) {
            progress.pulse();
            if (q.isNull(0))
                continue;
            const qint64 id = q.integer(0);
            const auto it = admitted.find(id);
            if (it == admitted.end())
                continue;
            const core::Money balance = q.money(1);
            // toDouble() divides the exact scaled sum once, giving the very double that reading
            // the sum as a number gives; the totals add these in row order as before.
            const auto list = [&](std::vector<ListedContract>& into, qint64 times) {
                const core::Money sum = core::Money::fromRaw(balance.raw() * times);
                if (times > 0 && sum > core::Money())
                    into.push_back(ListedContract{q.text(0), amountText(sum), sum.toDouble(), id, 0});
            };
            list(active, it->second.active);
            // Whole days; an answer given as a decimal is rounded, not cut (30.6 days is 31). No
            // answer, or none with days, reads as 0.
            if (it->second.active > 0 && balance > core::Money())
                active.back().days = int(std::llround(q.real(2)));
            list(r.terminated, it->second.terminated);
            list(r.lost, it->second.lost);
            lostTotalExact += core::Money::fromRaw(balance.raw() * it->second.lost);
            const bool listed = balance > core::Money();
            const bool inActive = listed && it->second.active > 0;
            const bool inTerminated = listed && it->second.terminated > 0;
            if (inActive || inTerminated || it->second.lost > 0)
                r.contracts.push_back(
                    ContractState{id, balance, inActive, std::nullopt, inTerminated, it->second.lost > 0});
        }
    }

    auto total = [](const std::vector<ListedContract>& rows, qint32& count, double& value) {
        for (const ListedContract& l : rows) {
            ++count;
            value += l.amount;
        }
    };
    total(active, f.activeCount, f.activeValue);
    progress.setValue(13);

    auto band = [&](int from, int to, std::vector<ListedContract>& into, qint32& count, double& value) {
        for (const ListedContract& l : active)
            if (l.days >= from && l.days <= to)
                into.push_back(l);
        total(into, count, value);
    };
    {
        // The register's states ascend by contract, as the active list does.
        auto state = r.contracts.begin();
        for (const ListedContract& l : active) {
            while (state != r.contracts.end() && state->id != l.id)
                ++state;
            if (state != r.contracts.end())
                state->days = l.days;
        }
    }
    band(INT32_MIN, 30, r.onTime, f.onTimeCount, f.onTimeValue);
    progress.setValue(17);
    band(31, 90, r.late31to90, f.late31to90Count, f.late31to90Value);
    progress.setValue(21);
    band(91, INT32_MAX, r.lateOver90, f.lateOver90Count, f.lateOver90Value);
    progress.setValue(25);
    r.active = std::move(active);

    total(r.terminated, f.terminatedCount, f.terminatedValue);
    progress.setValue(29);
    total(r.lost, f.lostCount, f.lostValue);
    progress.setValue(32);

    r.lostIds = qint64(r.lost.size());
    if (f.activeCount != 0)
        f.lossRatioByCount = double(r.lostIds) / double(f.activeCount) * 100.0;
    r.lostTotal = lostTotalExact.toDouble();
    if (f.activeValue != 0)
        f.lossRatioByValue = r.lostTotal / f.activeValue * 100.0;
    progress.setValue(36);
    return r;
}

void fillActiveLostFields(core::PeriodSheet& sheet, const ActiveLostFigures& f)
{
    const auto& rows = core::activeLostRows();
    const qint32 counts[] = {f.activeCount,     f.onTimeCount,     f.late31to90Count,
                             f.lateOver90Count, f.terminatedCount, f.lostCount};
    const double values[] = {f.activeValue,     f.onTimeValue,     f.late31to90Value,
                             f.lateOver90Value, f.terminatedValue, f.lostValue};
    for (int i = 0; i < 6; ++i) {
        sheet.setCount(rows[i].countField, counts[i]);
        sheet.setValue(rows[i].valueField, core::Money::fromDouble(values[i]));
    }
    sheet.setValue(rows[6].countField, core::Money::fromDouble(core::roundHalfEven(f.lossRatioByCount, 2)));
    sheet.setValue(rows[6].valueField, core::Money::fromDouble(core::roundHalfEven(f.lossRatioByValue, 2)));
}

QStringList postingStatements()
{
    return {balancesAndArrears(QStringLiteral("\"DNI\""))};
}

} // namespace import
