// The printed data summary ("Drukuj dane"): every figure of the shown period written as texts
// into the grid of a document, with three heading lines. The figures come from the sheet as
// shown; the capital components and sources as the caller read them from the reporting database.
#pragma once

#include <QDateTime>

#include "core/Document.h"
#include "core/ReportValues.h"

namespace print {

// The fixed layout ends with "KAPITAŁ POŻYCZKOWY" in this row; the capital section follows.
inline constexpr int kCapitalTitleRow = 65;

// The summary of the values; `now` is the creation time of the heading.
core::Document buildSummary(const core::ReportValues& values, const QDateTime& now = QDateTime::currentDateTime());

} // namespace print
