// The loan-accounting program's version rule, applied at the start of an import and of opening
// a period: an older loan-accounting program lacks data the import reads.
#pragma once

#include <QString>

namespace core {
class Prompter;
}
namespace fb {
class Transaction;
}

namespace data {

inline const QString kVersionWarningCaption = QStringLiteral("Ostrzeżenie");
inline const QString kVersionWarningText = QStringLiteral(
    "Brak wymaganej wersji orpogramowania tarvo, aby móc korzystać w pełni z TarvoRS należy zainstalować "
    "aktualizację przynajmniej do wersji 4.16P");

// True when the version text W passes: N = the first two decimal digits of W read as a number
// (other characters skipped), L = W's character at position length-2 counted from 1; passes when
// N > 16, or N = 16 and L is one of P..Z (P, R, S, T, U, V, W, X, Y, Z).
// Throws std::runtime_error when W holds no decimal digit (the conversion error of a bad number).
bool versionPasses(const QString& w);

// The version of the firm record ("select wersja from firma;"), empty when there is no row.
QString loanAccountingVersion(fb::Transaction& loanAccounting);

// Reads the version and shows the version warning when it does not pass. The caller goes on.
void applyVersionRule(fb::Transaction& loanAccounting, core::Prompter* prompter);

} // namespace data
