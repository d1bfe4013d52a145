#include "data/History.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <stdexcept>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "fb/Fb.h"

namespace data {

namespace {

using core::Money;

// AKT_STR's count/value rows of the catalogue, in its order: 1., 1 a., 1 b., 1 c., 2., 3.
constexpr LoanFigure PeriodHistory::*kBands[] = {
    &PeriodHistory::active,     &PeriodHistory::onTime,     &PeriodHistory::late31to90,
    &PeriodHistory::lateOver90, &PeriodHistory::terminated, &PeriodHistory::lost,
};

const core::Grouping& enterpriseTypes()
{
    for (const core::Grouping& g : core::groupings())
        if (g.countSum == QLatin1String("Jvl_r"))
            return g;
    throw std::logic_error("History: no grouping sums to Jvl_r");
}

const core::ActiveLostRow& ratioRow()
{
    return core::activeLostRows().back();
}

// Loans granted: the five enterprise types summed as the window sums Jvl_r / Jvw_r (an empty
// member counts as 0); a period without a POZYCZKI row has no sum at all.
void readGranted(fb::Transaction& tr, const QHash<int, PeriodHistory*>& byId)
{
    const auto& cats = core::categories();
    const core::Grouping& g = enterpriseTypes();
    QStringList columns{QStringLiteral("ID_OK")};
    for (int m : g.members)
        columns << cats[m].countColumn << cats[m].valueColumn;
    fb::Query q(tr, QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from POZYCZKI"));
    q.execute();
    QSet<int> seen;
    while (q.next()) {
        const int id = int(q.integer(0));
        PeriodHistory* p = byId.value(id);
        // One row per period; should there be more, the first counts, as when the period is opened.
        if (!p || seen.contains(id))
            continue;
        seen.insert(id);
        qint64 count = 0;
        Money value;
        for (int i = 1; i < columns.size(); i += 2) {
            count += q.isNull(i) ? 0 : q.integer(i);
            value += q.isNull(i + 1) ? Money() : q.money(i + 1);
        }
        p->granted = {count, value};
    }
}

void readActiveLost(fb::Transaction& tr, const QHash<int, PeriodHistory*>& byId)
{
    const auto& rows = core::activeLostRows();
    QStringList columns{QStringLiteral("ID_OK")};
    for (const core::ActiveLostRow& r : rows)
        columns << r.countColumn << r.valueColumn;
    fb::Query q(tr, QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from AKT_STR"));
    q.execute();
    QSet<int> seen;
    while (q.next()) {
        const int id = int(q.integer(0));
        PeriodHistory* p = byId.value(id);
        if (!p || seen.contains(id))
            continue;
        seen.insert(id);
        int i = 1;
        for (LoanFigure PeriodHistory::*band : kBands) {
            p->*band = {q.optionalInteger(i), q.optionalMoney(i + 1)};
            i += 2;
        }
        p->lossRatioByCount = q.optionalMoney(q.columnIndex(ratioRow().countColumn));
        p->lossRatioByValue = q.optionalMoney(q.columnIndex(ratioRow().valueColumn));
        p->arrearsShare = arrearsShareOf(*p);
    }
}

void readCapital(fb::Transaction& tr, const QHash<int, PeriodHistory*>& byId)
{
    fb::Query q(tr, QStringLiteral("select ID_OK, sum(WARTOSC) from KAPITAL_FUND group by ID_OK"));
    q.execute();
    while (q.next())
        if (PeriodHistory* p = byId.value(int(q.integer(0))))
            p->capital = q.optionalMoney(1);
}

// Half-even division of whole numbers.
__int128 divideHalfEven(__int128 num, __int128 den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    __int128 r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q % 2 != 0)))
        ++q;
    return q;
}

std::optional<Money> countAsMoney(const std::optional<qint64>& c)
{
    return c ? std::optional<Money>(Money::fromInt(*c)) : std::nullopt;
}

} // namespace

std::optional<Money> arrearsShareOf(const PeriodHistory& p)
{
    if (!p.active.value || p.active.value->isZero())
        return std::nullopt;
    const Money late = p.late31to90.value.value_or(Money()) + p.lateOver90.value.value_or(Money())
                       + p.terminated.value.value_or(Money());
    // Hundredths of a percent: late / active × 10 000. A 15-digit amount times 10 000 outgrows 64 bits.
    const __int128 hundredths = divideHalfEven(__int128(late.raw()) * 10000, __int128(p.active.value->raw()));
    return Money::fromRaw(qint64(hundredths * (Money::Scale / 100)));
}

std::vector<PeriodHistory> readHistory(fb::Transaction& tr)
{
    std::vector<PeriodHistory> out;
    {
        fb::Query q(tr, QStringLiteral("select ID_OK, ODK, DOK from OKRES order by ODK, DOK, ID_OK"));
        q.execute();
        while (q.next()) {
            PeriodHistory p;
            p.idOk = int(q.integer(0));
            p.first = q.date(1);
            p.last = q.date(2);
            out.push_back(p);
        }
    }
    QHash<int, PeriodHistory*> byId;
    for (PeriodHistory& p : out)
        byId.insert(p.idOk, &p);
    readGranted(tr, byId);
    readActiveLost(tr, byId);
    readCapital(tr, byId);
    return out;
}

const std::vector<HistoryColumn>& historyColumns()
{
    using K = HistoryKind;
    // clang-format off
    static const std::vector<HistoryColumn> table{
        {"Jvl_r", "Udzielone\nliczba", "Pożyczki udzielone w okresie (według typu przedsiębiorstwa), liczba", K::Count, true,
            [](const PeriodHistory& p) { return countAsMoney(p.granted.count); }},
        {"Jvw_r", "Udzielone\nwartość", "Pożyczki udzielone w okresie (według typu przedsiębiorstwa), wartość", K::Amount, true,
            [](const PeriodHistory& p) { return p.granted.value; }},
        {"Jvl_poz_akt", "Aktywne\nliczba", "Pożyczki aktywne na koniec okresu, liczba", K::Count, true,
            [](const PeriodHistory& p) { return countAsMoney(p.active.count); }},
        {"Jvw_poz_akt", "Aktywne\nwartość", "Pożyczki aktywne na koniec okresu, wartość", K::Amount, true,
            [](const PeriodHistory& p) { return p.active.value; }},
        {"Jvl_splac_term", "Terminowe\nliczba", "Spłacane terminowo (opóźnienie do 30 dni), liczba", K::Count, true,
            [](const PeriodHistory& p) { return countAsMoney(p.onTime.count); }},
        {"Jvw_splac_term", "Terminowe\nwartość", "Spłacane terminowo (opóźnienie do 30 dni), wartość", K::Amount, true,
            [](const PeriodHistory& p) { return p.onTime.value; }},
        {"Jvl_po_31_180", "31–90 dni\nliczba", "Opóźnienie w spłacie od 31 do 90 dni, liczba", K::Count, true,
            [](const PeriodHistory& p) { return countAsMoney(p.late31to90.count); }},
        {"Jvw_po_31_180", "31–90 dni\nwartość", "Opóźnienie w spłacie od 31 do 90 dni, wartość", K::Amount, true,
            [](const PeriodHistory& p) { return p.late31to90.value; }},
        {"Jvl_po_180", "Ponad 90 dni\nliczba", "Opóźnienie w spłacie powyżej 90 dni, liczba", K::Count, true,
            [](const PeriodHistory& p) { return countAsMoney(p.lateOver90.count); }},
        {"Jvw_po_180", "Ponad 90 dni\nwartość", "Opóźnienie w spłacie powyżej 90 dni, wartość", K::Amount, true,
            [](const PeriodHistory& p) { return p.lateOver90.value; }},
        {"Jvl_pw", "Wypowiedziane\nliczba", "Umowy wypowiedziane, w tym windykowane, liczba", K::Count, true,
            [](const PeriodHistory& p) { return countAsMoney(p.terminated.count); }},
        {"Jvw_pw", "Wypowiedziane\nwartość", "Umowy wypowiedziane, w tym windykowane, wartość", K::Amount, true,
            [](const PeriodHistory& p) { return p.terminated.value; }},
        {"Jvl_poz_strac", "Stracone\nliczba", "Pożyczki stracone w okresie, liczba", K::Count, true,
            [](const PeriodHistory& p) { return countAsMoney(p.lost.count); }},
        {"Jv_poz_strac", "Stracone\nwartość", "Pożyczki stracone w okresie, wartość", K::Amount, true,
            [](const PeriodHistory& p) { return p.lost.value; }},
        {"Jvl_wspol_strat", "Wsp. strat\n%", "Współczynnik strat w okresie (liczbowy), w procentach", K::Percent, true,
            [](const PeriodHistory& p) { return p.lossRatioByCount; }},
        {"Jvw_wspol_strat", "Wsp. strat\nwartościowy", "Współczynnik strat w okresie (wartościowy)", K::Percent, false,
            [](const PeriodHistory& p) { return p.lossRatioByValue; }},
        {"udzial_zaleglych", "Zaległe i wyp.\n% aktywnych",
            "Udział opóźnionych ponad 30 dni i wypowiedzianych w wartości pożyczek aktywnych, w procentach", K::Percent, true,
            [](const PeriodHistory& p) { return p.arrearsShare; }},
        {"kapital", "Kapitał\npożyczkowy", "Suma składników kapitału pożyczkowego okresu", K::Amount, true,
            [](const PeriodHistory& p) { return p.capital; }},
    };
    // clang-format on
    return table;
}

QString shownText(const HistoryColumn& c, const PeriodHistory& p)
{
    const std::optional<Money> v = c.value(p);
    if (!v)
        return {};
    if (c.kind == HistoryKind::Count)
        return QString::number(v->raw() / Money::Scale);
    return core::moneyText(*v);
}

QString plainText(const HistoryColumn& c, const PeriodHistory& p)
{
    const std::optional<Money> v = c.value(p);
    if (!v)
        return {};
    if (c.kind == HistoryKind::Count)
        return QString::number(v->raw() / Money::Scale);
    return core::exactNumber(*v);
}

} // namespace data
