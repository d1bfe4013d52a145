// The contract register and the import's error rows as tables, the same columns in every form:
// the terminal, CSV, XLSX (spreadsheet::Table) and JSON (keys in `keys`).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "data/ContractRegister.h"
#include "export/Spreadsheet.h"

namespace spreadsheet {

struct KeyedTable {
    Table table;
    QStringList keys; // JSON keys of the columns, in column order
};

// The register: contract, client, payout in the period ("kwota"), then every category, the
// balance, the row of tab 5, arrears days and error reasons.
KeyedTable registerTable(const std::vector<data::RegisterRow>& rows);
// The contracts behind a field: the same columns, "kwota" being the amount each adds to the
// figure (to the value twin of a count field).
KeyedTable behindTable(const std::vector<data::BehindRow>& rows, const data::RegisterField& field);
// The import's error rows: Lp, contract, client, payout, axis, reason.
KeyedTable errorTable(const std::vector<data::RegisterError>& errors);

// A JSON array of objects, one per row (amounts as exact numbers, empty cells null).
QByteArray jsonBytes(const KeyedTable& t);

} // namespace spreadsheet
