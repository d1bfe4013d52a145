#include "data/CapitalComponents.h"

#include <algorithm>

#include "fb/Fb.h"

namespace data {

std::vector<CapitalSource> readCapitalSources(Session& session)
{
    std::vector<CapitalSource> out;
    fb::Query q(session.db.reporting(),
                QStringLiteral("select d.id,d.nazwa,d.kwota from DANE_KAP d where d.zrodlo=1 and d.id_ok=:d0"));
    q.bindText(0, session.period.currentId);
    q.execute();
    while (q.next())
        out.push_back({q.integer(0), q.text(1), q.money(2)});
    return out;
}

std::vector<GroupComponents> componentsByGroup(Session& session)
{
    fb::Transaction& tr = session.db.reporting();
    qint64 groupCount = 0;
    {
        fb::Query c(tr, QStringLiteral("select count(kod) as \"counter\" from Slowniki where grupa=0"));
        c.execute();
        if (c.next())
            groupCount = c.integer(0);
        c.close();
    }
    std::vector<GroupComponents> result;
    result.reserve(size_t(std::max<qint64>(groupCount, 0)));
    fb::Query q(tr, QStringLiteral("select * from Kapital_fund where id_ok=:d0 and grupa=:d1"));
    for (qint64 i = 0; i < groupCount; ++i) {
        // The count and the loaded group table may disagree after a dictionary load: entries
        // beyond the table are a group without name and code.
        GroupComponents g;
        g.group = i < qint64(session.groups.size()) ? session.groups[size_t(i)] : DictEntry{};
        q.bindInt(0, session.period.currentIdInt());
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

} // namespace data
