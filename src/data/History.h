// The portfolio's history: every stored period with the figures its rows hold (loans granted,
// the active portfolio by arrears, losses, the loan capital), read for all periods at once with
// one statement per table.
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "core/Money.h"
#include "core/PeriodHistory.h"

namespace fb {
class Transaction;
}

namespace data {

// The values live in core, where the chart and the files take them without the database.
using core::LoanFigure;
using core::PeriodHistory;

// Every OKRES row in date order (first day, then last day, then id); overlapping periods each
// have their own entry. Four statements, whatever the number of periods.
std::vector<PeriodHistory> readHistory(fb::Transaction& tr);

// The arrears share from the stored amounts (exact; see PeriodHistory::arrearsShare).
std::optional<core::Money> arrearsShareOf(const PeriodHistory& p);

// The figures as columns, in the order the window, the terminal table and the files list them.
enum class HistoryKind { Count, Amount, Percent };

struct HistoryColumn {
    QString key; // the window's field name (Jvl_r, Jvw_poz_akt, ...) or udzial_zaleglych, kapital
    QString header; // Polish heading; "\n" splits the group from "liczba" / "wartość"
    QString toolTip; // what the figure is, in a sentence
    HistoryKind kind;
    bool inTable; // shown by the window and the terminal table (the files carry every column)
    std::optional<core::Money> (*value)(const PeriodHistory&); // counts as whole amounts
};

const std::vector<HistoryColumn>& historyColumns();

// As the user reads it in the locale: counts as whole numbers, amounts in the money format,
// percents with two decimals; empty when missing.
QString shownText(const HistoryColumn& c, const PeriodHistory& p);
// For programs: counts as digits, amounts and percents exactly with '.' and at least two
// decimals (47000.00, 0.1234); empty when missing.
QString plainText(const HistoryColumn& c, const PeriodHistory& p);

} // namespace data
