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

// Balances up to a date read nearly every posting. Both index paths into dekret are kept out
// of this statement ("+ 0", same rows): with the date index, or with a lookup per posting into
// stan, the optimizer walks an index for each of a million postings; without them it reads
// dekret once and joins it by hash to the accounts of type 1 and 2.
// Every contract's balance at the period end, one scan for all sections; the sets are drawn
// from it with the contract attributes below. Rows ascend by contract, as the sections list
// them. Parameter: end.
const char* const kBalances =
    "select s.nrumowy, sum(d.kwota_wn-d.kwota_ma) from dekret d, stan s, plankt p where d.idstanu + 0=s.idstan + 0 "
    "and s.konto=p.nr_kt and p.typkonta in (1,2) and d.datadekretu + 0<=:d0 group by s.nrumowy";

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

// Days of capital arrears of one contract at a moment.
const char* const kArrears = "select * from zaleglosci_aktualne (0,:d0,:d1,0)";

// How many of a contract's umowy rows admit it to each set. A join repeats the balance once
// per admitting row, so a count above 1 multiplies it, as summing the joined rows would.
struct Admitted {
    qint64 active = 0;
    qint64 terminated = 0;
    qint64 lost = 0;
};

// A balance's text as the engine writes the exact sum ("1234.5", "300"), shown with the
// locale's separator like the totals.
QString amountText(core::Money m) {
    QString t = m.toPlainString();
    const QChar sep = core::localeDecimalSeparator();
    if (sep != QLatin1Char('.'))
        t.replace(QLatin1Char('.'), sep);
    return t;
}

} // namespace

ActiveLostResult computeActiveLost(fb::Transaction& tr, const core::Period& period, core::Progress& progress) {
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
                continue;   // joins nothing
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
        fb::Query q(tr, QString::fromLatin1(kBalances));
        q.bindDate(0, end);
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
            list(r.terminated, it->second.terminated);
            list(r.lost, it->second.lost);
            lostTotalExact += core::Money::fromRaw(balance.raw() * it->second.lost);
            const bool listed = balance > core::Money();
            const bool inActive = listed && it->second.active > 0;
            const bool inTerminated = listed && it->second.terminated > 0;
            if (inActive || inTerminated || it->second.lost > 0)
                r.contracts.push_back(ContractState{id, balance, inActive, std::nullopt, inTerminated,
                                                    it->second.lost > 0});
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

    // On time: the arrears procedure is asked once per active contract; its answer serves the
    // three arrears sections.
    {
        fb::Query q(tr, QString::fromLatin1(kArrears));
        for (ListedContract& l : active) {
            q.bindInt(0, l.id).bindTimestamp(1, period.end());
            q.execute();
            // Whole days; an answer given as a decimal is rounded, not cut (30.6 days is 31).
            l.days = q.next() ? int(std::llround(q.real(0))) : 0;
            q.close();
            progress.pulse();
        }
    }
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

void fillActiveLostFields(core::PeriodSheet& sheet, const ActiveLostFigures& f) {
    const auto& rows = core::activeLostRows();
    const qint32 counts[] = {f.activeCount, f.onTimeCount, f.late31to90Count, f.lateOver90Count, f.terminatedCount,
                             f.lostCount};
    const double values[] = {f.activeValue, f.onTimeValue, f.late31to90Value, f.lateOver90Value, f.terminatedValue,
                             f.lostValue};
    for (int i = 0; i < 6; ++i) {
        sheet.setCount(rows[i].countField, counts[i]);
        sheet.setValue(rows[i].valueField, core::Money::fromDouble(values[i]));
    }
    sheet.setValue(rows[6].countField, core::Money::fromDouble(core::roundHalfEven(f.lossRatioByCount, 2)));
    sheet.setValue(rows[6].valueField, core::Money::fromDouble(core::roundHalfEven(f.lossRatioByValue, 2)));
}

QStringList postingStatements() {
    return {QString::fromLatin1(kBalances)};
}

} // namespace import
