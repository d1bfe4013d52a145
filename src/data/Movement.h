// How the contracts moved between the rows of tab "Aktywne i stracone pożyczki" from one period to
// another, read from the two periods' contract registers.
//
// Every contract has one state per period: the row it is in, and when the register puts it in
// more than one (active and lost, terminated and lost on the last day), the first of: stracona,
// wypowiedziana, opóźniona ponad 90 dni, 31–90 dni, spłacana terminowo. A contract in no row (not
// in the register, or its balance is not above zero) is "outside": "nowa" on the first period's
// side, "spłacona lub nieaktywna" on the second's. Contracts outside in both periods are left out.
//
// Each contract carries its balance at the end of both periods (0 where it is outside), so a row
// of the table sums to the first period's figure and a column to the second's, counts and values
// alike; they differ only by the contracts that are in more than one row, which are listed.
#pragma once

#include <QString>

#include <array>
#include <vector>

#include "core/Money.h"
#include "data/ContractRegister.h"

namespace fb {
class Transaction;
}

namespace data {

enum class MoveState : int { OnTime, Late31to90, LateOver90, Terminated, Lost, Outside };
constexpr int kMoveStates = 6;

// The state's name in the table; `second` picks the second period's word for "outside".
QString moveStateLabel(MoveState s, bool second);
// The state's key in files ("terminowe", ..., "nowe" / "splacone_lub_nieaktywne").
QString moveStateKey(MoveState s, bool second);
// The state of a contract in a period; nullptr (not in the register) is Outside.
MoveState moveStateOf(const RegisterRow* r);
// The tab-5 row's count and value fields of a state other than Outside.
QString moveStateCountField(MoveState s);
QString moveStateValueField(MoveState s);

struct MovedContract {
    qint64 id = 0;
    QString client; // the second period's name, the first's for a contract gone
    core::Money balance1; // at the end of the first period; 0 when outside there
    core::Money balance2; // at the end of the second period; 0 when outside there
};

struct MovementCell {
    std::vector<MovedContract> contracts; // by contract number
    core::Money value1; // sum of balance1
    core::Money value2; // sum of balance2
    qint64 count() const { return qint64(contracts.size()); }
};

// A contract in more than one row of tab 5 in a period: it counts once in the table.
struct MultiRowContract {
    qint64 id = 0;
    QString client;
    QString rows; // RegisterRow::activeLostText()
};

struct Movement {
    std::array<std::array<MovementCell, kMoveStates>, kMoveStates> cells; // [first period's state][second's]
    std::vector<MultiRowContract> multiRow1;
    std::vector<MultiRowContract> multiRow2;

    const MovementCell& cell(MoveState from, MoveState to) const { return cells[size_t(from)][size_t(to)]; }
    // A row's or a column's totals (contracts not copied).
    qint64 rowCount(MoveState from) const;
    core::Money rowValue1(MoveState from) const;
    qint64 columnCount(MoveState to) const;
    core::Money columnValue2(MoveState to) const;
    qint64 totalCount() const;
};

Movement computeMovement(const std::vector<RegisterRow>& first, const std::vector<RegisterRow>& second);
// Reads both registers (one statement each); an empty register reads as no contracts.
Movement readMovement(fb::Transaction& tr, int firstPeriodId, int secondPeriodId);
// The periods (ID_OK) that have a register, in one statement; none when the table is missing.
std::vector<int> periodsWithRegister(fb::Transaction& tr);

} // namespace data
