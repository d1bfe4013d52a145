#include "data/Dictionary.h"

#include "fb/Fb.h"

namespace data {

namespace {

DictEntry entryOf(const fb::Query& q)
{
    DictEntry e;
    e.nazwa = q.text(0);
    e.kod = qint32(q.integer(1));
    e.grupa = qint32(q.integer(2));
    e.rodzaj = qint32(q.integer(3));
    return e;
}

} // namespace

std::vector<DictEntry> groupTable(fb::Transaction& tr)
{
    std::vector<DictEntry> out;
    fb::Query q(tr, QStringLiteral("Select Nazwa,Kod,Grupa,Rodzaj from Slowniki"));
    q.execute();
    while (q.next())
        if (q.integer(2) == 0)
            out.push_back(entryOf(q));
    return out;
}

std::vector<DictEntry> entriesUnder(fb::Transaction& tr, qint32 parent)
{
    std::vector<DictEntry> out;
    fb::Query q(tr, QStringLiteral("select Nazwa,Kod,Grupa,Rodzaj from Slowniki where Grupa=:d0"));
    q.bindInt(0, parent);
    q.execute();
    while (q.next())
        out.push_back(entryOf(q));
    return out;
}

QHash<qint32, QString> namesByCode(fb::Transaction& tr)
{
    QHash<qint32, QString> names;
    fb::Query q(tr, QStringLiteral("select nazwa,kod from slowniki"));
    q.execute();
    while (q.next())
        names.insert(qint32(q.integer(1)), q.text(0));
    return names;
}

qint64 groupCount(fb::Transaction& tr)
{
    fb::Query c(tr, QStringLiteral("select count(kod) as \"counter\" from Slowniki where grupa=0"));
    c.execute();
    return c.next() ? c.integer(0) : 0;
}

} // namespace data
