// One stored period's figures as the portfolio's history shows them: values only, so that the
// history's table, its files and its chart take them without the database (data/History.h reads
// them).
#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "core/Money.h"

namespace core {

// A count and a value of loans; empty when the period has no row to take them from.
struct LoanFigure {
    std::optional<qint64> count;
    std::optional<Money> value;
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
    std::optional<Money> lossRatioByCount; // WSDO_L, percent as stored
    std::optional<Money> lossRatioByValue; // WSDO_W, as stored
    // Active value in arrears over 30 days or terminated: (PO_31_180_W + PO_180_W + PW_W) / PA_W × 100,
    // half-even to 2 decimals; empty when PA_W is 0 or missing.
    std::optional<Money> arrearsShare;
    std::optional<Money> capital; // sum of KAPITAL_FUND.WARTOSC

    QString label() const; // "2013-01-01 – 2013-06-30"
    bool operator==(const PeriodHistory&) const = default;
};

} // namespace core
