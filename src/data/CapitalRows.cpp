#include "data/CapitalRows.h"

#include <QDateTime>

#include <algorithm>

#include "fb/Fb.h"

namespace data {

namespace {

const char* const kInsertComponent = "insert into KAPITAL_FUND (Id_skl,Id_ok,Skladnik,Wartosc,Nazwa_r,Grupa,Rodzaj,"
                                     "Szczegoly) values (:d0,:d1,:d2,:d3,:d4,:d5,:d6,:d7);";
const char* const kInsertCapitalRow = "insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,zrodlo) values "
                                      "(:d0,:d1,:d2,:d3,:d4,:d5);";

qint64 nextComponentId(fb::Transaction& tr)
{
    fb::Query q(tr, QStringLiteral("select max(ID_SKL) from KAPITAL_FUND"));
    q.execute();
    return (q.next() && !q.isNull(0) ? q.integer(0) : 0) + 1;
}

// DANE_KAP rows carry the day they were written.
QDate today()
{
    return QDate::currentDate();
}

void insertCapitalRow(fb::Query& ins, int periodId, const QString& nazwa, core::Money kwota, int zrodlo)
{
    ins.bindText(0, nazwa).bindMoney(1, kwota).bindInt(2, periodId);
    ins.bindDate(3, today()).bindInt(4, 1).bindInt(5, zrodlo);
    ins.execute();
}

} // namespace

namespace {

// The rows of an executed "select * from KAPITAL_FUND ...".
std::vector<ComponentRow> readComponentRows(fb::Query& q, const QHash<qint32, QString>& names)
{
    const int cId = q.columnIndex(QStringLiteral("ID_SKL"));
    const int cOk = q.columnIndex(QStringLiteral("ID_OK"));
    const int cName = q.columnIndex(QStringLiteral("SKLADNIK"));
    const int cValue = q.columnIndex(QStringLiteral("WARTOSC"));
    const int cCode = q.columnIndex(QStringLiteral("NAZWA_R"));
    const int cGroup = q.columnIndex(QStringLiteral("GRUPA"));
    const int cKind = q.columnIndex(QStringLiteral("RODZAJ"));
    const int cDetail = q.columnIndex(QStringLiteral("SZCZEGOLY"));
    std::vector<ComponentRow> rows;
    while (q.next()) {
        ComponentRow r;
        r.idSkl = qint32(q.integer(cId));
        r.idOk = qint32(q.integer(cOk));
        r.skladnik = q.text(cName);
        if (!q.isNull(cValue))
            r.wartosc = q.money(cValue);
        r.nazwaR = qint32(q.integer(cCode));
        r.grupa = qint32(q.integer(cGroup));
        r.rodzaj = qint32(q.integer(cKind));
        r.szczegoly = q.text(cDetail);
        r.rodzajNazwa = names.value(r.nazwaR);
        rows.push_back(r);
    }
    return rows;
}

} // namespace

std::vector<ComponentRow> componentRows(fb::Transaction& tr, int periodId, qint32 group,
                                        const QHash<qint32, QString>& names)
{
    fb::Query q(tr, QStringLiteral("select * from KAPITAL_FUND where ID_OK=:d0 and grupa=:d1 order by id_skl;"));
    q.bindInt(0, periodId);
    q.bindInt(1, group);
    q.execute();
    return readComponentRows(q, names);
}

std::vector<ComponentRow> componentsWithoutValue(fb::Transaction& tr, int periodId)
{
    fb::Query q(tr, QStringLiteral("select * from KAPITAL_FUND where ID_OK=:d0 and WARTOSC is null order by ID_SKL"));
    q.bindInt(0, periodId);
    q.execute();
    return readComponentRows(q, {});
}

std::optional<core::Money> groupSum(fb::Transaction& tr, int periodId, qint32 group)
{
    fb::Query q(tr, QStringLiteral("select Sum(wartosc) as \"suma\" from kapital_fund where Id_ok=:d0 and grupa=:d1"));
    q.bindInt(0, periodId);
    q.bindInt(1, group);
    q.execute();
    std::optional<core::Money> sum;
    if (q.next() && !q.isNull(0))
        sum = q.money(0);
    return sum;
}

qint32 insertComponent(fb::Transaction& tr, int periodId, const QString& skladnik, core::Money wartosc,
                       const core::DictEntry& component, const QString& szczegoly)
{
    const qint64 id = nextComponentId(tr);
    fb::Query ins(tr, QString::fromLatin1(kInsertComponent));
    ins.bindInt(0, id);
    ins.bindInt(1, periodId);
    ins.bindText(2, skladnik);
    ins.bindMoney(3, wartosc);
    ins.bindInt(4, component.kod);
    ins.bindInt(5, component.grupa);
    ins.bindInt(6, component.rodzaj);
    ins.bindText(7, szczegoly);
    ins.execute();
    return qint32(id);
}

void updateComponentValue(fb::Transaction& tr, qint32 idSkl, core::Money wartosc)
{
    fb::Query q(tr, QStringLiteral("Update Kapital_fund set wartosc=:d0 where id_skl=:d1"));
    q.bindMoney(0, wartosc);
    q.bindInt(1, idSkl);
    q.execute();
}

void updateComponentDetail(fb::Transaction& tr, qint32 idSkl, const QString& szczegoly)
{
    fb::Query q(tr, QStringLiteral("Update Kapital_fund set szczegoly=:d0 where id_skl=:d1"));
    q.bindText(0, szczegoly);
    q.bindInt(1, idSkl);
    q.execute();
}

void applyComponentEdits(fb::Transaction& tr, const std::vector<ComponentEdit>& edits)
{
    if (edits.empty())
        return;
    fb::Query q(tr, QStringLiteral("update KAPITAL_FUND set WARTOSC=:d0, SZCZEGOLY=:d1 where ID_SKL=:d2"));
    for (const ComponentEdit& e : edits) {
        if (e.wartosc)
            q.bindMoney(0, *e.wartosc);
        else
            q.bindNull(0);
        q.bindText(1, e.szczegoly);
        q.bindInt(2, e.idSkl);
        q.execute();
    }
}

void removeComponent(fb::Transaction& tr, qint32 idSkl)
{
    fb::Query del(tr, QStringLiteral("delete from KAPITAL_FUND where ID_SKL=:d0"));
    del.bindInt(0, idSkl);
    del.execute();
}

void copyComponents(fb::Transaction& tr, int fromPeriod, int toPeriod)
{
    fb::Query prev(tr, QStringLiteral("select * from KAPITAL_FUND where ID_OK=:d0 order by id_skl;"));
    prev.bindInt(0, fromPeriod);
    prev.execute();
    // Each new row takes the highest id plus one; the rows are added one after the other, so
    // the highest id is read once and counted on.
    qint64 nextId = nextComponentId(tr);
    fb::Query ins(tr, QString::fromLatin1(kInsertComponent));
    while (prev.next()) {
        ins.bindInt(0, nextId++);
        ins.bindInt(1, toPeriod);
        ins.bindText(2, prev.text(QStringLiteral("SKLADNIK")));
        ins.bindMoney(3, prev.money(QStringLiteral("WARTOSC")));
        ins.bindInt(4, prev.integer(QStringLiteral("NAZWA_R")));
        ins.bindInt(5, prev.integer(QStringLiteral("GRUPA")));
        ins.bindInt(6, prev.integer(QStringLiteral("RODZAJ")));
        ins.bindText(7, prev.text(QStringLiteral("SZCZEGOLY")));
        ins.execute();
    }
}

std::vector<core::CapitalGroup> componentsByGroup(fb::Transaction& tr, int periodId,
                                                  const std::vector<core::DictEntry>& groups)
{
    qint64 count = 0;
    {
        fb::Query c(tr, QStringLiteral("select count(kod) as \"counter\" from Slowniki where grupa=0"));
        c.execute();
        if (c.next())
            count = c.integer(0);
    }
    std::vector<core::CapitalGroup> result;
    result.reserve(size_t(std::max<qint64>(count, 0)));
    fb::Query q(tr, QStringLiteral("select * from Kapital_fund where id_ok=:d0 and grupa=:d1"));
    for (qint64 i = 0; i < count; ++i) {
        // The count and the loaded group table may disagree after a dictionary load: entries
        // beyond the table are a group without name and code.
        core::CapitalGroup g;
        g.group = i < qint64(groups.size()) ? groups[size_t(i)] : core::DictEntry{};
        q.bindInt(0, periodId);
        q.bindInt(1, g.group.kod);
        q.execute();
        const int cKind = q.columnIndex(QStringLiteral("RODZAJ"));
        const int cName = q.columnIndex(QStringLiteral("SKLADNIK"));
        const int cValue = q.columnIndex(QStringLiteral("WARTOSC"));
        const int cDetail = q.columnIndex(QStringLiteral("SZCZEGOLY"));
        while (q.next())
            g.rows.push_back({q.integer(cKind), q.text(cName), q.money(cValue), q.text(cDetail)});
        result.push_back(std::move(g));
    }
    return result;
}

std::optional<CapitalChange> capitalChange(fb::Transaction& tr, int periodId)
{
    fb::Query q(tr, QStringLiteral("select nazwa,kwota from DANE_KAP where zrodlo=0 and Id_ok=:d0;"));
    q.bindInt(0, periodId);
    q.execute();
    if (!q.next())
        return std::nullopt;
    return CapitalChange{q.text(0), q.money(1)};
}

void createCapitalChange(fb::Transaction& tr, int periodId)
{
    fb::Query ins(tr, QString::fromLatin1(kInsertCapitalRow));
    insertCapitalRow(ins, periodId, QString(), core::Money(), 0);
}

void storeCapitalChange(fb::Transaction& tr, int periodId, const CapitalChange& change)
{
    // Periods imported before the capital change existed have no change row: the save makes it,
    // instead of updating nothing and saying the data were saved.
    if (!capitalChange(tr, periodId))
        createCapitalChange(tr, periodId);
    fb::Query q(tr, QStringLiteral("update DANE_KAP set nazwa=:d0,kwota=:d1 where zrodlo=0 and Id_ok=:d2"));
    q.bindText(0, change.nazwa);
    q.bindMoney(1, change.kwota);
    q.bindInt(2, periodId);
    q.execute();
}

std::vector<core::CapitalSource> capitalSources(fb::Transaction& tr, int periodId)
{
    std::vector<core::CapitalSource> out;
    fb::Query q(tr, QStringLiteral("select d.id,d.nazwa,d.kwota from DANE_KAP d where d.zrodlo=1 and d.id_ok=:d0"));
    q.bindInt(0, periodId);
    q.execute();
    while (q.next())
        out.push_back({q.integer(0), q.text(1), q.money(2)});
    return out;
}

void addCapitalSource(fb::Transaction& tr, int periodId, const QString& nazwa, core::Money kwota)
{
    fb::Query ins(tr, QString::fromLatin1(kInsertCapitalRow));
    insertCapitalRow(ins, periodId, nazwa, kwota, 1);
}

void updateCapitalSource(fb::Transaction& tr, qint64 id, const QString& nazwa, core::Money kwota)
{
    fb::Query q(tr, QStringLiteral("update DANE_KAP set nazwa=:d0,kwota=:d1 where id=:d2"));
    q.bindText(0, nazwa);
    q.bindMoney(1, kwota);
    q.bindInt(2, id);
    q.execute();
}

void removeCapitalSource(fb::Transaction& tr, qint64 id)
{
    fb::Query q(tr, QStringLiteral("delete from DANE_KAP where id=:d0"));
    q.bindInt(0, id);
    q.execute();
}

void copyCapitalSources(fb::Transaction& tr, int fromPeriod, int toPeriod)
{
    // Read whole before the copies go into the same table.
    const std::vector<core::CapitalSource> sources = capitalSources(tr, fromPeriod);
    if (sources.empty())
        return;
    fb::Query ins(tr, QString::fromLatin1(kInsertCapitalRow));
    for (const core::CapitalSource& s : sources)
        insertCapitalRow(ins, toPeriod, s.nazwa, s.kwota, 1);
}

} // namespace data
