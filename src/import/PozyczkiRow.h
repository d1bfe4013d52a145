// The period's POZYCZKI row, stored from the "Dane zbiorcze" fields of the sheet. Used by the
// import's statistics step and by the save of a period.
#pragma once

#include <QString>

namespace data {
struct Session;
}

namespace import {

// The insert statement, columns in catalogue order between ID_OK and WPROWADZIL.
QString pozyczkiInsertSql();

// Inserts the row of session.period.currentId: counts as whole numbers (empty 0), values as
// floating-point numbers (empty 0), WPROWADZIL 1; then commit-retaining.
void storePozyczkiRow(data::Session& session);

} // namespace import
