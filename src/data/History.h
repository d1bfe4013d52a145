// The portfolio's history: every stored period with the figures its rows hold (loans granted,
// the active portfolio by arrears, losses, the loan capital), read for all periods at once with
// one statement per table.
#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "core/Money.h"

namespace fb {
class Transaction;
}

namespace data {

// A count and a value of loans; empty when the period has no row to take them from.
struct LoanFigure {
    std::optional<qint64> count;
    std::optional<core::Money> value;
    bool operator==(const LoanFigure&) const = default;
};

struct PeriodHistory {
    int idOk = 0;
    QDate first; // ODK
    QDate last; // DOK
    LoanFigure granted; // POZYCZKI: the sum "Według typu przedsiębiorstwa" (Jvl_r / Jvw_r)
    LoanFigure active; // AKT_STR PA
    LoanFigure onTime; // ST
    LoanFigure late31to90; // PO_31_180
    LoanFigure lateOver90; // PO_180
    LoanFigure terminated; // PW
    LoanFigure lost; // PS
    std::optional<core::Money> lossRatioByCount; // WSDO_L, percent as stored
    std::optional<core::Money> lossRatioByValue; // WSDO_W, as stored
    // Active value in arrears over 30 days or terminated: (PO_31_180_W + PO_180_W + PW_W) / PA_W × 100,
    // half-even to 2 decimals; empty when PA_W is 0 or missing.
    std::optional<core::Money> arrearsShare;
    std::optional<core::Money> capital; // sum of KAPITAL_FUND.WARTOSC

    QString label() const; // "2013-01-01 – 2013-06-30"
    bool operator==(const PeriodHistory&) const = default;
};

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
