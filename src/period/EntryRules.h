// Rules that act while the user types, as plain functions over the sheet: the running sums of
// the "Dane zbiorcze" rows and the tax number check. None of them touches a database.
#pragma once

#include <QString>

#include "core/PeriodSheet.h"

namespace period {

enum class NipCheck { Ok, Empty, WrongLength, NotDigits };

inline const QString kNipCaption = QStringLiteral("Błąd!");
inline const QString kNipWrongLength =
    QStringLiteral("Błędnie wprowadzony NIP. NIP musi składać się z dziesieciu cyfr.");
inline const QString kNipNotDigits = QStringLiteral("Błędnie wprowadzony NIP. NIP musi składać się z samych cyfr.");

// Empty passes; otherwise exactly ten characters, each 0-9. No check digit: any ten digits pass.
NipCheck checkNip(const QString& nip);
// The warning text for a failed check; empty for Ok and Empty.
QString nipWarning(NipCheck result);

// Exit handler of a member field: recomputes the sum of the row `field` belongs to (count row or
// value row). Returns false, changing nothing, when the field is no member of any row (a sum
// field, or a field of another tab).
bool memberLeft(core::PeriodSheet& sheet, const QString& field);

// The whole count row / value row of the grouping whose count or value sum is `sumField`.
void recomputeRowOfSum(core::PeriodSheet& sheet, const QString& sumField);

} // namespace period
