// Reads of the component dictionary (SLOWNIKI).
#pragma once

#include <QHash>
#include <vector>

#include "core/CapitalValues.h"

namespace fb {
class Transaction;
}

namespace data {

using core::DictEntry;

// The group table: the top-level rows (Grupa 0) in the order the database returns them.
std::vector<DictEntry> groupTable(fb::Transaction& tr);
// The rows whose Grupa is `parent`: a group's components, a component's list items.
std::vector<DictEntry> entriesUnder(fb::Transaction& tr, qint32 parent);
// Name by code; when codes repeat, the last row read names it.
QHash<qint32, QString> namesByCode(fb::Transaction& tr);
// How many groups the dictionary counts (codes of the rows with Grupa 0).
qint64 groupCount(fb::Transaction& tr);

} // namespace data
