// A period's rows of the reporting database as the sheet shows them: the operator data
// (DANE_INST), the rules (ZASADY), the active and lost loans (AKT_STR), the loan statistics
// (POZYCZKI). Reads put the columns into the fields the catalogue names; writes bind the fields
// the way the columns take them (counts as whole numbers, amounts exactly, texts as shown).
#pragma once

#include <QString>

#include <stdexcept>

namespace core {
class PeriodSheet;
}
namespace fb {
class Transaction;
}

namespace data {

// ---- operator data (one for all periods) -----------------------------------------------------

// The row with the highest ID_OK into the operator fields; with no row the texts are empty and
// the founding date is day 0 (1899-12-30), as the date picker shows an unset date.
void loadOperatorData(fb::Transaction& tr, core::PeriodSheet& sheet);
// The latest row with a name; false (the fields emptied) when there is none.
bool loadNamedOperatorData(fb::Transaction& tr, core::PeriodSheet& sheet);
qint64 operatorRowCount(fb::Transaction& tr);
void insertOperatorData(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);
// Every row, whatever its period, with the time of the save.
void updateOperatorData(fb::Transaction& tr, const core::PeriodSheet& sheet);

// ---- rules ---------------------------------------------------------------------------------

// The period's row into the rule fields; no row or NULL empties them.
void loadRules(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet);
// The rules an import carries over: as loadRules, but a number missing (no row, NULL) is 0.
void carryRules(fb::Transaction& tr, int fromPeriod, core::PeriodSheet& sheet);
// A new row with the next Id_zas (the highest + 1).
void insertRules(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);
void updateRules(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);

// ---- active and lost loans ---------------------------------------------------------------------

void loadActiveLost(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet);
void insertActiveLost(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);
void updateActiveLost(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);

// ---- loan statistics -------------------------------------------------------------------------

// The counts and values of the period's row (a NULL value column is 0.00, only a missing row
// leaves the fields empty), then every grouping's sums (not stored: empty members count as 0).
void loadStatistics(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet);
// The insert statement, columns in catalogue order between ID_OK and WPROWADZIL.
QString statisticsInsertSql();
void insertStatistics(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);
// The period's row replaced (deleted and inserted in the caller's transaction).
void replaceStatistics(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);

// ---- the capital change of the sheet ---------------------------------------------------------

// Przyr_spad and Prz_kw from the period's change row (empty and 0 when it has none).
void loadCapitalChange(fb::Transaction& tr, int periodId, core::PeriodSheet& sheet);
// Stores Przyr_spad and Prz_kw, making the change row when the period has none.
void storeCapitalChange(fb::Transaction& tr, int periodId, const core::PeriodSheet& sheet);

// ---- lengths ---------------------------------------------------------------------------------

// A text of the sheet does not fit the column that stores it; names the field.
class TextTooLong : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Every text the save stores, against the length of its column (characters, or Windows-1250
// bytes for a CHARACTER SET NONE column of an older database). Throws TextTooLong.
void checkTextsFit(fb::Transaction& tr, const core::PeriodSheet& sheet);
// A component's detail (KAPITAL_FUND.SZCZEGOLY) the same way, the field called `label`.
void checkComponentDetailFits(fb::Transaction& tr, const QString& label, const QString& text);

} // namespace data
