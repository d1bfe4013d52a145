// What the XML report file and the printed summary are made of: the shown period, its sheet as it
// stands, and its capital read from the reporting database.
#pragma once

#include "core/CapitalValues.h"
#include "core/Period.h"
#include "core/PeriodSheet.h"

namespace core {

struct ReportValues {
    Period period;
    PeriodSheet sheet;
    CapitalValues capital;
};

} // namespace core
