// The import's two documents, made from the steps' results: the import report document (every
// contract behind every figure) and the import error report (what the loan-accounting database
// lacks to classify a loan).
#pragma once

#include <QDateTime>

#include "core/Document.h"
#include "core/Period.h"
#include "import/ActiveLost.h"
#include "import/LoanStatistics.h"

namespace import {

// The active and lost loans from row 0, with the document's three header lines. Returns the row
// at which the statistics section begins.
int writeActiveLostSection(core::Document& doc, const ActiveLostResult& result, const core::Period& period,
                           const QDateTime& importedAt);

// The statistics section: the listings of every category from `row` on.
void writeStatisticsSection(core::Document& doc, int row, const StatisticsResult& result);

// The import error report: its header lines and one row per missing item, numbered.
core::Document errorReport(const StatisticsResult& result, const core::Period& period);

} // namespace import
