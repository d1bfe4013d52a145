// The current reporting period: one instance for the run.
#pragma once

#include <QDateTime>
#include <QString>

namespace core {

struct PeriodState {
    QString currentId;          // ID_OK of the period imported or shown, as text ("" before any)
    QString previousId;         // highest ID_OK before the current row was created ("0" when none)
    QDateTime start;            // midnight of the first day of the from-month
    QDateTime end;              // 23:59:59.999 of the last day of the to-month
    QString startText;          // e.g. 2013-01-01
    QString endText;            // e.g. 2013-12-31
    bool loaded = false;        // period-loaded flag

    int currentIdInt() const { return currentId.toInt(); }
    int previousIdInt() const { return previousId.toInt(); }
};

} // namespace core
