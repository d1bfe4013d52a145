// The periods of the reporting database (OKRES) and the rows every period owns.
#pragma once

#include <QDateTime>

#include <optional>
#include <vector>

#include "core/Period.h"

namespace fb {
class Transaction;
}

namespace data {

// The OKRES row whose ODK and DOK fall on the period's first and last days (compared by day);
// the lowest ID_OK when several match. Periods that only overlap do not match.
std::optional<int> findPeriod(fb::Transaction& tr, const core::Period& period);

// A new OKRES row with the next id: the highest ID_OK + 1 (1 for the first).
struct CreatedPeriod {
    int id = 0;
    int previousId = 0; // the highest ID_OK before it (0 when none): what an import carries over from
    QDateTime importedAt; // its DATAW: the time of this import
};
CreatedPeriod createPeriod(fb::Transaction& tr, const core::Period& period);

// When the OKRES row `id` was stored (its DATAW; null when it has none); nullopt when there is
// no such row.
std::optional<QDateTime> importTime(fb::Transaction& tr, int id);
// True when the OKRES row `id` is still the import of `period` made at `importedAt` (times
// compared to the millisecond as stored, without a time zone): not deleted, not imported again.
bool isSameImport(fb::Transaction& tr, int id, const core::Period& period, const QDateTime& importedAt);

// Every row of a period, table by table, OKRES last.
void deletePeriodRows(fb::Transaction& tr, int id);

struct StoredPeriod {
    int id = 0;
    core::Period period;
};
// Every stored period in ID_OK order.
std::vector<StoredPeriod> storedPeriods(fb::Transaction& tr);

// How many rows of each kind a period holds: a complete import leaves one of each (an earlier
// program stored them one step at a time and could stop between two).
struct StoredParts {
    qint64 rules = 0; // ZASADY
    qint64 activeLost = 0; // AKT_STR
    qint64 statistics = 0; // POZYCZKI
    qint64 capitalChange = 0; // DANE_KAP change rows
};
StoredParts storedParts(fb::Transaction& tr, int id);

} // namespace data
