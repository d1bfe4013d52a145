// The period the window (or a command) has open: which period it is, its working copy, and the
// state of its capital tab. Import and opening fill it, the entry rules and the capital editing
// change it, saving and the outputs read it.
#pragma once

#include <QString>
#include <vector>

#include "core/CapitalValues.h"
#include "core/Period.h"
#include "core/PeriodSheet.h"

namespace core {

struct ShownPeriod {
    PeriodState period;
    PeriodSheet sheet;
    std::vector<DictEntry> groups; // group table: top-level dictionary rows in database order
    QString pickedGroup; // text of cb_grupa ("" when none picked)
    std::vector<DictEntry> components; // component table of the picked group
    std::vector<ComponentEdit> pendingComponentEdits; // grid edits Save all applies again
    bool sourcesListOpen = false; // the sources list is open on the period
};

} // namespace core
