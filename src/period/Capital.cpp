#include "period/Capital.h"

#include <QDateTime>
#include <QHash>

#include "data/Session.h"
#include "fb/Fb.h"
#include "import/FundData.h"

namespace period {

namespace {

void rememberEdit(data::Session& session, const data::ComponentEdit& edited)
{
    // One pending update per row: the row's latest values.
    for (data::ComponentEdit& e : session.pendingComponentEdits) {
        if (e.idSkl == edited.idSkl) {
            e = edited;
            return;
        }
    }
    session.pendingComponentEdits.push_back(edited);
}

// Reopening the component query: rows and sum of the group, the grid's edits forgotten.
GroupView openGroup(data::Session& session, qint32 code)
{
    session.pendingComponentEdits.clear();
    GroupView v;
    v.code = code;
    v.rows = componentRows(session, code);
    v.sum = groupSum(session, code);
    return v;
}

} // namespace

qint32 groupCode(const data::Session& session, const QString& name)
{
    qint32 code = 0;
    for (const data::DictEntry& e : session.groups)
        if (e.nazwa == name)
            code = e.kod;
    return code;
}

std::optional<core::Money> groupSum(data::Session& session, qint32 code)
{
    fb::Query q(session.db.reporting(),
                QStringLiteral("select Sum(wartosc) as \"suma\" from kapital_fund where Id_ok=:d0 and grupa=:d1"));
    q.bindInt(0, session.period.currentIdInt());
    q.bindInt(1, code);
    q.execute();
    std::optional<core::Money> sum;
    if (q.next() && !q.isNull(0))
        sum = q.money(0);
    q.close();
    return sum;
}

std::vector<ComponentRow> componentRows(data::Session& session, qint32 code)
{
    fb::Transaction& tr = session.db.reporting();

    // The grid's "Rodzaj " column: when codes repeat in the dictionary the last row read wins.
    QHash<qint32, QString> names;
    {
        fb::Query d(tr, QStringLiteral("select nazwa,kod from slowniki"));
        d.execute();
        while (d.next())
            names.insert(qint32(d.integer(1)), d.text(0));
    }

    fb::Query q(tr, QStringLiteral("select * from KAPITAL_FUND where ID_OK=:d0 and grupa=:d1 order by id_skl;"));
    q.bindInt(0, session.period.currentIdInt());
    q.bindInt(1, code);
    q.execute();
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

GroupView pickGroup(data::Session& session, const QString& name)
{
    session.pickedGroup = name;
    bool matched = false;
    qint32 code = 0;
    for (const data::DictEntry& e : session.groups) {
        if (e.nazwa == name) {
            matched = true;
            code = e.kod;
        }
    }
    // With no group of that name the component table keeps what it had.
    if (matched) {
        session.components.clear();
        fb::Query q(session.db.reporting(),
                    QStringLiteral("select Nazwa,Kod,Grupa,Rodzaj from Slowniki where Grupa=:d0"));
        q.bindInt(0, code);
        q.execute();
        while (q.next()) {
            data::DictEntry e;
            e.nazwa = q.text(0);
            e.kod = qint32(q.integer(1));
            e.grupa = qint32(q.integer(2));
            e.rodzaj = qint32(q.integer(3));
            session.components.push_back(e);
        }
    }
    return openGroup(session, code);
}

GroupView pickedGroupView(data::Session& session)
{
    if (session.pickedGroup.isEmpty())
        return {};
    GroupView v;
    v.code = groupCode(session, session.pickedGroup);
    v.rows = componentRows(session, v.code);
    v.sum = groupSum(session, v.code);
    return v;
}

QStringList componentChoices(const data::Session& session)
{
    QStringList items{QString()};
    for (const data::DictEntry& e : session.components)
        items << e.nazwa;
    return items;
}

DetailInput detailInput(data::Session& session, const QString& componentName)
{
    DetailInput in;
    for (const data::DictEntry& e : session.components) {
        if (e.nazwa != componentName)
            continue;
        in.kind = e.rodzaj;
        in.listItems.clear();
        if (e.rodzaj == ListDetail) {
            in.listItems << QString();
            fb::Query q(session.db.reporting(), QStringLiteral("select Nazwa from Slowniki where Grupa=:d0"));
            q.bindInt(0, e.kod);
            q.execute();
            while (q.next())
                in.listItems << q.text(0);
        }
    }
    return in;
}

std::optional<GroupView> addComponent(data::Session& session, const QString& componentName, const QString& listDetail,
                                      const QString& textDetail, std::optional<core::Money> value)
{
    if (componentName.isEmpty()) {
        session.prompter->warning(kNoComponentChosenText, kNoComponentChosenCaption);
        return std::nullopt;
    }
    fb::Transaction& tr = session.db.reporting();

    qint64 newId = 1;
    {
        fb::Query q(tr, QStringLiteral("select max(ID_SKL) from KAPITAL_FUND"));
        q.execute();
        if (q.next() && !q.isNull(0))
            newId = q.integer(0) + 1;
        q.close();
    }

    // Names are unique within a group; should the dictionary repeat one, the first entry is added once.
    for (const data::DictEntry& e : session.components) {
        if (e.nazwa != componentName)
            continue;
        fb::Query ins(tr, QStringLiteral("insert into KAPITAL_FUND (Id_skl,Id_ok,Skladnik,Wartosc,Nazwa_r,Grupa,Rodzaj,"
                                         "Szczegoly) values (:d0,:d1,:d2,:d3,:d4,:d5,:d6,:d7);"));
        ins.bindInt(0, newId);
        ins.bindInt(1, session.period.currentIdInt());
        ins.bindText(2, componentName);
        ins.bindMoney(3, value.value_or(core::Money()));
        ins.bindInt(4, e.kod);
        ins.bindInt(5, e.grupa);
        ins.bindInt(6, e.rodzaj);
        ins.bindText(7, e.rodzaj == ListDetail ? listDetail : textDetail);
        ins.execute();
        session.db.commitReporting();
        break;
    }

    const qint32 code = session.components.empty() ? 0 : session.components.front().grupa;
    GroupView v = openGroup(session, code);
    session.prompter->information(kComponentAddedText);
    return v;
}

std::optional<GroupView> removeComponent(data::Session& session, std::optional<qint32> current)
{
    if (!session.prompter->question(kRemoveQuestionText, kRemoveQuestionCaption))
        return std::nullopt;
    if (!current) {
        session.prompter->warning(kNothingToRemoveText, kNothingToRemoveCaption);
        return std::nullopt;
    }
    {
        fb::Query del(session.db.reporting(), QStringLiteral("delete from KAPITAL_FUND where ID_SKL=:d0"));
        del.bindInt(0, *current);
        del.execute();
    }
    session.db.commitReporting();
    GroupView v = openGroup(session, groupCode(session, session.pickedGroup));
    session.prompter->information(kRemovedText, kRemovedCaption);
    return v;
}

std::optional<core::Money> componentValueChanged(data::Session& session, const data::ComponentEdit& edited)
{
    {
        fb::Query q(session.db.reporting(), QStringLiteral("Update Kapital_fund set wartosc=:d0 where id_skl=:d1"));
        q.bindMoney(0, edited.wartosc.value_or(core::Money()));
        q.bindInt(1, edited.idSkl);
        q.execute();
    }
    // Stored at once, like every other change of the capital: nothing waits for the program's end.
    session.db.commitReporting();
    rememberEdit(session, edited);
    return groupSum(session, groupCode(session, session.pickedGroup));
}

void componentDetailChanged(data::Session& session, const data::ComponentEdit& edited)
{
    {
        fb::Query q(session.db.reporting(), QStringLiteral("Update Kapital_fund set szczegoly=:d0 where id_skl=:d1"));
        q.bindText(0, edited.szczegoly);
        q.bindInt(1, edited.idSkl);
        q.execute();
    }
    session.db.commitReporting();
    rememberEdit(session, edited);
}

void addSource(data::Session& session, const QString& name, std::optional<core::Money> amount)
{
    {
        fb::Query q(session.db.reporting(), QStringLiteral("insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,"
                                                           "zrodlo) values (:d0,:d1,:d2,:d3,:d4,:d5);"));
        q.bindText(0, name);
        q.bindMoney(1, amount.value_or(core::Money()));
        q.bindInt(2, session.period.currentIdInt());
        q.bindTimestamp(3, QDateTime(QDate::currentDate(), QTime(0, 0)));
        q.bindInt(4, 1);
        q.bindInt(5, 1);
        q.execute();
    }
    session.db.commitReporting();
    import::refreshSourcesList(session);
}

void editSource(data::Session& session, qint32 id, const QString& name, std::optional<core::Money> amount)
{
    {
        fb::Query q(session.db.reporting(), QStringLiteral("update DANE_KAP set nazwa=:d0,kwota=:d1 where id=:d2"));
        q.bindText(0, name);
        q.bindMoney(1, amount.value_or(core::Money()));
        q.bindInt(2, id);
        q.execute();
    }
    session.db.commitReporting();
    import::refreshSourcesList(session);
}

bool removeSource(data::Session& session, qint32 id)
{
    if (id <= 0)
        return false;
    {
        fb::Query q(session.db.reporting(), QStringLiteral("delete from DANE_KAP where id=:d0"));
        q.bindInt(0, id);
        q.execute();
    }
    session.db.commitReporting();
    import::refreshSourcesList(session);
    return true;
}

} // namespace period
