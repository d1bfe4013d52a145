#include "import/RegisterRows.h"

#include <map>

#include "import/ActiveLost.h"
#include "import/LoanStatistics.h"

namespace import {

std::vector<data::RegisterRow> registerRows(const ActiveLostResult& al, const StatisticsResult& stats,
                                            const QHash<qint64, QString>& names)
{
    std::map<qint64, data::RegisterRow> byId;
    for (const ClassifiedLoan& l : stats.loans) {
        data::RegisterRow& r = byId[l.id];
        r.id = l.id;
        r.payout = l.amount;
        r.counts = l.isNew;
        for (int a = 0; a < data::kAxisCount; ++a)
            r.category[a] = l.category[a];
        r.pkd = l.pkd;
    }
    // Reasons in the order found: per contract, the passes keep it.
    for (const ErrorRow& e : stats.errors) {
        data::RegisterRow& r = byId[e.id];
        r.id = e.id;
        r.errors << e.text;
    }
    for (const ContractState& c : al.contracts) {
        data::RegisterRow& r = byId[c.id];
        r.id = c.id;
        r.balance = c.balance;
        r.active = c.active;
        r.arrearsDays = c.days;
        r.terminated = c.terminated;
        r.lost = c.lost;
    }
    std::vector<data::RegisterRow> out;
    out.reserve(byId.size());
    for (auto& [id, row] : byId) {
        row.client = names.value(id);
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace import
