// Active, overdue, terminated and lost loans at the end of the imported period, the loss ratio,
// and every contract behind them (the first section of the import report document lists them).
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/Money.h"
#include "core/Period.h"

namespace core {
class PeriodSheet;
class Progress;
} // namespace core
namespace fb {
class Transaction;
}

namespace import {

struct ActiveLostFigures {
    qint32 activeCount = 0;
    qint32 onTimeCount = 0; // arrears up to 30 days
    qint32 late31to90Count = 0;
    qint32 lateOver90Count = 0;
    qint32 terminatedCount = 0; // rozliczony "4" or "Win", collection included
    qint32 lostCount = 0; // lost in the period
    double activeValue = 0;
    double onTimeValue = 0;
    double late31to90Value = 0;
    double lateOver90Value = 0;
    double terminatedValue = 0;
    double lostValue = 0;
    double lossRatioByCount = 0; // percent
    double lossRatioByValue = 0; // percent
};

// One contract of a section, as the report lists it.
struct ListedContract {
    QString contract; // the identifier's own text
    QString amountText; // its balance, shortest decimal text with the locale's separator
    double amount = 0;
    qint64 id = 0;
    int days = 0; // arrears at the period end (active contracts)
};

// A contract of the tab as the contract register keeps it: its balance at the period end and
// the rows it is in (listed: balance above zero), lost in the period whatever its balance.
struct ContractState {
    qint64 id = 0;
    core::Money balance;
    bool active = false;
    std::optional<int> days; // arrears of an active contract
    bool terminated = false;
    bool lost = false;
};

// The step's result: the figures and the contracts of each section, in listing order.
struct ActiveLostResult {
    ActiveLostFigures figures;
    std::vector<ListedContract> active, onTime, late31to90, lateOver90, terminated, lost;
    qint64 lostIds = 0; // the loss ratio's working: contracts lost in the period
    double lostTotal = 0; // and their balance total, whatever the sign of each
    std::vector<ContractState> contracts; // ascending contract: listed in a section, or lost
};

// Computes the figures of the period from the loan-accounting database. Progress 13 to 36 as
// the sections complete; pulses between rows.
ActiveLostResult computeActiveLost(fb::Transaction& loanAccounting, const core::Period& period,
                                   core::Progress& progress);

// The 14 fields of tab "Aktywne i stracone pożyczki": values at 4 decimals, ratios at 2.
void fillActiveLostFields(core::PeriodSheet& sheet, const ActiveLostFigures& f);

// The statements of this step that read dekret (the balances of every contract; parameter:
// end). Exposed for plan checks.
QStringList postingStatements();

} // namespace import
