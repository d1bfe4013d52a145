// The periods of the reporting database (OKRES) and the rows every period owns.
#pragma once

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
    int previousId = 0;     // the highest ID_OK before it (0 when none): what an import carries over from
};
CreatedPeriod createPeriod(fb::Transaction& tr, const core::Period& period);

// Every row of a period, table by table, OKRES last.
void deletePeriodRows(fb::Transaction& tr, int id);

struct StoredPeriod {
    int id = 0;
    core::Period period;
};
// Every stored period in ID_OK order.
std::vector<StoredPeriod> storedPeriods(fb::Transaction& tr);

} // namespace data
