// The printed data summary ("Drukuj dane"): every figure of the shown period written as texts
// into the grid of session.reportDoc, with three heading lines. The figures come from the sheet
// as shown; the capital components and sources from the reporting database.
#pragma once

#include <QDateTime>

namespace data {
struct Session;
}

namespace print {

// The fixed layout ends with "KAPITAŁ POŻYCZKOWY" in this row; the capital section follows.
inline constexpr int kCapitalTitleRow = 65;

// Clears session.reportDoc and builds the summary in it; `now` is the creation time of the heading.
void buildSummary(data::Session& session, const QDateTime& now = QDateTime::currentDateTime());

} // namespace print
