// The contract register of a period (table REJESTR_UMOW): one row for every contract that enters
// a figure of tabs "Dane zbiorcze" and "Aktywne i stracone pożyczki", stored by the import in
// the same transaction as the figures. Every count and value figure of those tabs is a sum over
// the register, so the contracts behind a figure can be shown, exported and checked later.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/Money.h"

namespace fb {
class Transaction;
}

namespace data {

class DataModule;

// The eight axes of "Dane zbiorcze", in the order of core::groupings().
enum RegisterAxis : int { Typ, Przeznaczenie, Sektor, Wielkosc, Status, Plec, RodzajKlienta, Obszar, kAxisCount };

// The register's column of each axis and the heading it has in lists and files.
QString axisColumn(RegisterAxis axis);
QString axisHeading(RegisterAxis axis);

// Why a contract is missing from an axis, as the import's error report writes it.
struct RegisterErrorText {
    RegisterAxis axis;
    QString text;
};
const std::vector<RegisterErrorText>& registerErrorTexts();
// The error reason of an axis ("Brak typu", ...); empty for axes without one.
QString errorTextOf(RegisterAxis axis);

struct RegisterRow {
    qint64 id = 0; // IDUMOWY
    QString client; // KLIENT
    // "Dane zbiorcze": disbursed in the period (nullopt: nothing was, the contract is here for
    // the other tab), whether the new-loan rule counts it, and its category on every axis as an
    // index into core::categories() (-1: none). A social-economy loan (type "w tym inst ekon i
    // społ") reaches the type "Inne" too.
    std::optional<core::Money> payout;
    bool counts = false;
    std::array<int, kAxisCount> category{-1, -1, -1, -1, -1, -1, -1, -1};
    QString pkd; // the activity code the sector came from
    // "Aktywne i stracone pożyczki": the balance at the period end; the contract is in a row
    // when its flag is set and the balance is above zero. Lost in the period counts into the
    // loss ratio whatever the balance.
    std::optional<core::Money> balance;
    bool active = false;
    std::optional<int> arrearsDays; // active contracts
    bool terminated = false;
    bool lost = false;
    QStringList errors; // the import's error reasons, in the order found

    QString categoryLabel(RegisterAxis axis) const; // the category's short label; "" for none
    // The row of tab "Aktywne i stracone pożyczki" the contract is in, as a short text ("aktywna,
    // opóźnienie do 30 dni", "wypowiedziana", "stracona"; several joined by ", "); "" for none.
    QString activeLostText() const;
};

// ---- storing and reading ----------------------------------------------------------------------

// Replaces the period's register with `rows` (one prepared insert executed per row) and notes
// that the period has one, empty or not.
void storeRegister(fb::Transaction& tr, int periodId, const std::vector<RegisterRow>& rows);
void deleteRegister(fb::Transaction& tr, int periodId);
// The period's register ordered by contract; empty when the period has none (imported before
// the register existed, or not at all) and when it has no contract.
std::vector<RegisterRow> readRegister(fb::Transaction& tr, int periodId);
// The period's register, empty for a period without loans; nullopt when it has none: no table,
// or imported before the register existed (neither rows nor the note that it was stored).
std::optional<std::vector<RegisterRow>> storedRegister(fb::Transaction& tr, int periodId);
// Whether the database has the register's table.
bool hasRegisterTable(fb::Transaction& tr);
// Whether it has the list of the periods whose register was stored (REJESTR_UMOW_OKRESY).
bool hasRegisterList(fb::Transaction& tr);
// Creates the register's table (and index) on a database from before it, committed on its own as
// the upgrade would, so that an import stores its register before "Instalacja wersji" was run.
void ensureRegisterTable(DataModule& db);

// ---- the contracts behind a figure ------------------------------------------------------------

// A field of tabs 4 and 5 that is a sum over the register.
struct RegisterField {
    QString name; // the window's field name
    bool isCount = false;
    QString valueTwin; // the value field of the same figure (itself for a value field)
    QString label; // what the window calls the figure
};
// nullopt: the name is not a count or value field of those tabs.
std::optional<RegisterField> registerField(const QString& name);
// Every such field in window order.
const std::vector<RegisterField>& registerFields();

// A contract behind a figure and the amount it adds to the value figure (of the value twin for a
// count field).
struct BehindRow {
    const RegisterRow* contract = nullptr;
    core::Money amount;
};

class UnknownField : public std::invalid_argument {
public:
    explicit UnknownField(const QString& name);
    QString name;
};

// The contracts behind the figure, in register order: for a count field those that count, for a
// value field all that add to it. A block's sum field lists a contract once for every member
// category it reaches (a social-economy loan twice in the type block), as the sums add them.
// Throws UnknownField.
std::vector<BehindRow> contractsBehind(const std::vector<RegisterRow>& rows, const QString& field);

// The figure the register gives a field: the number of contracts for a count field, the sum of
// their amounts for a value field. Throws UnknownField.
core::Money registerFigure(const std::vector<RegisterRow>& rows, const QString& field);

// The loss ratio of tab 5 from the register, in percent rounded half-even to 2 decimals as the
// import stores it: lost contracts listed / active contracts, and the balance of every contract
// lost in the period (whatever its sign) / the active value; 0 when there is no active one.
struct LossRatio {
    double byCount = 0;
    double byValue = 0;
};
LossRatio registerLossRatio(const std::vector<RegisterRow>& rows);

// ---- the import's error rows ------------------------------------------------------------------

struct RegisterError {
    const RegisterRow* contract = nullptr;
    RegisterAxis axis = Typ;
    QString text;
};
// One row per error reason, in the order the import found them (the type, purpose and sector
// passes over all contracts, then the status, gender and area of each contract).
std::vector<RegisterError> registerErrors(const std::vector<RegisterRow>& rows);

} // namespace data
