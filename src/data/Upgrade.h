// "Instalacja wersji": brings an older reporting database to the current structure and adds the
// two columns the import reads to the loan-accounting database.
#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace core {
class Prompter;
}
namespace fb {
class Transaction;
}

namespace data {

struct Session;

struct UpgradeStatement {
    enum class Target { Reporting, LoanAccounting };
    Target target;
    QString sql;
    // A reason not to run the statement on this database, told to the user as a warning; empty
    // when it may run. For steps whose failure must not pass without a word.
    std::function<QString(fb::Transaction&)> refusal = {};
};

// The fixed list, in the order it runs: 21 statements on the reporting database, 2 on the
// loan-accounting database, then the later reporting steps: KAPITAL_FUND.WARTOSC widened to
// DECIMAL(15,2), the BLOKADA table and its row, the unique key of SLOWNIKI.KOD, the contract
// register REJESTR_UMOW and its index.
const std::vector<UpgradeStatement>& upgradeStatements();

// The single statement that drops the former breakdown of every category by loan size.
QString dropLoanSizeBreakdownStatement();

// Runs every statement once, in order. A statement that fails (usually: already applied) is
// skipped silently. Each successful reporting statement is committed on its own (commit-retaining);
// a failed commit warns "Problem z zapisem transakcji" and is rolled back so that the next
// statement starts clean. A failed loan-accounting commit is not caught.
void runUpgrade(Session& session, core::Prompter* prompter);

// The same procedure over any list (tests use it to provoke failures at commit).
void runUpgradeStatements(Session& session, core::Prompter* prompter, const std::vector<UpgradeStatement>& statements);

} // namespace data
