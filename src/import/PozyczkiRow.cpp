#include "import/PozyczkiRow.h"

#include <QStringList>

#include "core/Catalogue.h"
#include "data/Session.h"
#include "fb/Fb.h"

namespace import {

QString pozyczkiInsertSql()
{
    QStringList columns{QStringLiteral("ID_OK")};
    for (const auto& c : core::categories())
        columns << c.countColumn << c.valueColumn;
    columns << QStringLiteral("WPROWADZIL");
    QStringList params;
    for (int i = 0; i < columns.size(); ++i)
        params << QStringLiteral(":d%1").arg(i);
    return QStringLiteral("insert into POZYCZKI (%1) values (%2)").arg(columns.join(QLatin1Char(',')),
                                                                        params.join(QLatin1Char(',')));
}

void storePozyczkiRow(data::Session& session)
{
    fb::Query q(session.db.reporting(), pozyczkiInsertSql());
    int n = 0;
    q.bindInt(n++, session.period.currentIdInt());
    for (const auto& c : core::categories()) {
        q.bindInt(n++, session.sheet.countOrZero(c.countField));
        q.bindMoney(n++, session.sheet.valueOrZero(c.valueField));
    }
    q.bindInt(n, 1);
    q.execute();
    session.db.commitReporting();
}

} // namespace import
