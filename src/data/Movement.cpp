#include "data/Movement.h"

#include <QHash>

#include <algorithm>

#include "core/Catalogue.h"
#include "fb/Fb.h"

using core::Money;

namespace data {

namespace {

// The tab-5 rows in order: active, on time, 31-90, over 90, terminated, lost.
int tabRowOf(MoveState s)
{
    switch (s) {
    case MoveState::OnTime: return 1;
    case MoveState::Late31to90: return 2;
    case MoveState::LateOver90: return 3;
    case MoveState::Terminated: return 4;
    case MoveState::Lost: return 5;
    case MoveState::Outside: break;
    }
    return -1;
}

bool positive(const RegisterRow& r)
{
    return r.balance && *r.balance > Money();
}

int rowsIn(const RegisterRow& r)
{
    if (!positive(r))
        return 0;
    return (r.active ? 1 : 0) + (r.terminated ? 1 : 0) + (r.lost ? 1 : 0);
}

} // namespace

QString moveStateLabel(MoveState s, bool second)
{
    switch (s) {
    case MoveState::OnTime: return QStringLiteral("spłacane terminowo");
    case MoveState::Late31to90: return QStringLiteral("opóźnione 31–90 dni");
    case MoveState::LateOver90: return QStringLiteral("opóźnione ponad 90 dni");
    case MoveState::Terminated: return QStringLiteral("wypowiedziane");
    case MoveState::Lost: return QStringLiteral("stracone");
    case MoveState::Outside: break;
    }
    return second ? QStringLiteral("spłacone lub nieaktywne") : QStringLiteral("nowe");
}

QString moveStateKey(MoveState s, bool second)
{
    switch (s) {
    case MoveState::OnTime: return QStringLiteral("terminowe");
    case MoveState::Late31to90: return QStringLiteral("opoznione_31_90");
    case MoveState::LateOver90: return QStringLiteral("opoznione_ponad_90");
    case MoveState::Terminated: return QStringLiteral("wypowiedziane");
    case MoveState::Lost: return QStringLiteral("stracone");
    case MoveState::Outside: break;
    }
    return second ? QStringLiteral("splacone_lub_nieaktywne") : QStringLiteral("nowe");
}

MoveState moveStateOf(const RegisterRow* r)
{
    if (!r || !positive(*r))
        return MoveState::Outside;
    if (r->lost)
        return MoveState::Lost;
    if (r->terminated)
        return MoveState::Terminated;
    if (r->active) {
        const int days = r->arrearsDays.value_or(0);
        return days >= 91 ? MoveState::LateOver90 : days >= 31 ? MoveState::Late31to90 : MoveState::OnTime;
    }
    return MoveState::Outside;
}

QString moveStateCountField(MoveState s)
{
    const int i = tabRowOf(s);
    return i < 0 ? QString() : core::activeLostRows()[size_t(i)].countField;
}

QString moveStateValueField(MoveState s)
{
    const int i = tabRowOf(s);
    return i < 0 ? QString() : core::activeLostRows()[size_t(i)].valueField;
}

qint64 Movement::rowCount(MoveState from) const
{
    qint64 n = 0;
    for (const MovementCell& c : cells[size_t(from)])
        n += c.count();
    return n;
}

Money Movement::rowValue1(MoveState from) const
{
    Money v;
    for (const MovementCell& c : cells[size_t(from)])
        v += c.value1;
    return v;
}

qint64 Movement::columnCount(MoveState to) const
{
    qint64 n = 0;
    for (const auto& row : cells)
        n += row[size_t(to)].count();
    return n;
}

Money Movement::columnValue2(MoveState to) const
{
    Money v;
    for (const auto& row : cells)
        v += row[size_t(to)].value2;
    return v;
}

qint64 Movement::totalCount() const
{
    qint64 n = 0;
    for (int s = 0; s < kMoveStates; ++s)
        n += rowCount(MoveState(s));
    return n;
}

Movement computeMovement(const std::vector<RegisterRow>& first, const std::vector<RegisterRow>& second)
{
    QHash<qint64, const RegisterRow*> byId1, byId2;
    QList<qint64> ids; // every contract of either register
    for (const RegisterRow& r : first) {
        byId1.insert(r.id, &r);
        ids << r.id;
    }
    for (const RegisterRow& r : second) {
        if (!byId1.contains(r.id))
            ids << r.id;
        byId2.insert(r.id, &r);
    }
    std::sort(ids.begin(), ids.end());

    Movement m;
    for (qint64 id : ids) {
        const RegisterRow* a = byId1.value(id);
        const RegisterRow* b = byId2.value(id);
        const MoveState from = moveStateOf(a);
        const MoveState to = moveStateOf(b);
        if (a && rowsIn(*a) > 1)
            m.multiRow1.push_back({id, a->client, a->activeLostText()});
        if (b && rowsIn(*b) > 1)
            m.multiRow2.push_back({id, b->client, b->activeLostText()});
        if (from == MoveState::Outside && to == MoveState::Outside)
            continue;
        MovedContract c;
        c.id = id;
        c.client = b ? b->client : a->client;
        if (from != MoveState::Outside)
            c.balance1 = *a->balance;
        if (to != MoveState::Outside)
            c.balance2 = *b->balance;
        MovementCell& cell = m.cells[size_t(from)][size_t(to)];
        cell.value1 += c.balance1;
        cell.value2 += c.balance2;
        cell.contracts.push_back(std::move(c));
    }
    return m;
}

Movement readMovement(fb::Transaction& tr, int firstPeriodId, int secondPeriodId)
{
    const std::vector<RegisterRow> first = readRegister(tr, firstPeriodId);
    const std::vector<RegisterRow> second = readRegister(tr, secondPeriodId);
    return computeMovement(first, second);
}

std::vector<int> periodsWithRegister(fb::Transaction& tr)
{
    std::vector<int> out;
    if (!hasRegisterTable(tr))
        return out;
    // A period without loans has its register too, with no rows: the list of stored registers names it.
    fb::Query q(tr, hasRegisterList(tr) ? QStringLiteral("select ID_OK from REJESTR_UMOW union select ID_OK from "
                                                         "REJESTR_UMOW_OKRESY order by 1")
                                        : QStringLiteral("select distinct ID_OK from REJESTR_UMOW order by ID_OK"));
    q.execute();
    while (q.next())
        out.push_back(int(q.integer(0)));
    return out;
}

} // namespace data
