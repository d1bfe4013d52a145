// Active, overdue, terminated and lost loans at the end of the imported period, the loss ratio,
// and the first section of the import report document that lists every contract behind them.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace core { class PeriodSheet; }
namespace data { struct Session; }

namespace import {

struct ActiveLostFigures {
    qint32 activeCount = 0;
    qint32 onTimeCount = 0;            // arrears up to 30 days
    qint32 late31to90Count = 0;
    qint32 lateOver90Count = 0;
    qint32 terminatedCount = 0;        // rozliczony "4" or "Win", collection included
    qint32 lostCount = 0;              // lost in the period
    double activeValue = 0;
    double onTimeValue = 0;
    double late31to90Value = 0;
    double lateOver90Value = 0;
    double terminatedValue = 0;
    double lostValue = 0;
    double lossRatioByCount = 0;       // percent
    double lossRatioByValue = 0;       // percent
};

// Computes the figures from the loan-accounting database for session.period and writes the
// report section into session.reportDoc (grid cleared, three header lines added). Returns the
// figures; *nextFreeRow receives the row at which the loan statistics section starts.
ActiveLostFigures computeActiveLost(data::Session& session, int* nextFreeRow = nullptr);

// The 14 fields of tab "Aktywne i stracone pożyczki": values at 4 decimals, ratios at 2.
void fillActiveLostFields(core::PeriodSheet& sheet, const ActiveLostFigures& f);

// Inserts the current period's AKT_STR row from the window fields and commits.
void storeActiveLostRow(data::Session& session);

// The import step: compute, fill the fields, store. Returns the next free report row.
int importActiveLost(data::Session& session);

// The statements of this step that read dekret (the balances of every contract; parameter:
// end). Exposed for plan checks.
QStringList postingStatements();

} // namespace import
