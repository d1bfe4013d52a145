// The loan-accounting program's version rule, applied at the start of an import and of opening
// a period: an older loan-accounting program lacks data the import reads.
#pragma once

#include <QString>

namespace data { struct Session; }

namespace import {

inline const QString kVersionWarningCaption = QStringLiteral("Ostrzeżenie");
inline const QString kVersionWarningText = QStringLiteral(
    "Brak wymaganej wersji orpogramowania tarvo, aby móc korzystać w pełni z TarvoRS należy zainstalować "
    "aktualizację przynajmniej do wersji 4.16P");

// True when the version text W passes: N = the first two decimal digits of W read as a number
// (other characters skipped), L = W's character at position length-2 counted from 1; passes when
// N > 16, or N = 16 and L is one of P..Z (P, R, S, T, U, V, W, X, Y, Z).
// Throws std::runtime_error("'' is not a valid integer value") when W holds no decimal digit.
bool versionPasses(const QString& w);

// Reads "select wersja from firma;" on the loan-accounting connection and shows the version
// warning through the session's prompter when the version does not pass. The caller goes on.
void applyVersionRule(data::Session& session);

} // namespace import
