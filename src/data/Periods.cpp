#include "data/Periods.h"

#include <QDateTime>

#include "fb/Fb.h"

namespace data {

namespace {

// Every table that holds rows of a period, in the order they are emptied; OKRES goes last.
const char* const kPeriodTables[] = {"ZASADY",    "POZYCZKI", "AKT_STR",      "KAPITAL_FUND",
                                     "DANE_INST", "DANE_KAP", "REJESTR_UMOW", "REJESTR_UMOW_OKRESY",
                                     "OKRES"};

} // namespace

std::optional<int> findPeriod(fb::Transaction& tr, const core::Period& period)
{
    fb::Query q(tr, QStringLiteral("select first 1 ID_OK from OKRES where cast(ODK as date)=:d0 and "
                                   "cast(DOK as date)=:d1 order by ID_OK"));
    q.bindDate(0, period.first());
    q.bindDate(1, period.last());
    q.execute();
    std::optional<int> found;
    if (q.next())
        found = int(q.integer(0));
    q.close();
    return found;
}

CreatedPeriod createPeriod(fb::Transaction& tr, const core::Period& period)
{
    qint64 last = 0;
    {
        fb::Query q(tr, QStringLiteral("select max(ID_OK) from OKRES"));
        q.execute();
        if (q.next() && !q.isNull(0))
            last = q.integer(0);
    }
    fb::Query ins(tr,
                  QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,DATAW,WPROWADZIL) values (:d0,:d1,:d2,:d3,:d4)"));
    // Whole milliseconds, as a stored time reads back.
    const QDateTime now = QDateTime::currentDateTime();
    ins.bindInt(0, last + 1);
    ins.bindDate(1, period.first());
    ins.bindDate(2, period.last());
    ins.bindTimestamp(3, now);
    ins.bindInt(4, 1);
    ins.execute();
    return {int(last + 1), int(last), now};
}

std::optional<QDateTime> importTime(fb::Transaction& tr, int id)
{
    fb::Query q(tr, QStringLiteral("select DATAW from OKRES where ID_OK=:d0"));
    q.bindInt(0, id);
    q.execute();
    std::optional<QDateTime> at;
    if (q.next())
        at = q.isNull(0) ? QDateTime() : q.timestamp(0);
    q.close();
    return at;
}

bool isSameImport(fb::Transaction& tr, int id, const core::Period& period, const QDateTime& importedAt)
{
    fb::Query q(tr, QStringLiteral("select ODK, DOK, DATAW from OKRES where ID_OK=:d0"));
    q.bindInt(0, id);
    q.execute();
    bool same = false;
    if (q.next()) {
        const QDateTime at = q.isNull(2) ? QDateTime() : q.timestamp(2);
        // Local wall-clock times as stored: compared without a time zone, so an hour that a clock
        // change repeats cannot tell two equal times apart.
        same = core::Period::ofDays(q.date(0), q.date(1)) == period && at.isNull() == importedAt.isNull()
               && (at.isNull() || (at.date() == importedAt.date() && at.time() == importedAt.time()));
    }
    q.close();
    return same;
}

void deletePeriodRows(fb::Transaction& tr, int id)
{
    for (const char* table : kPeriodTables) {
        fb::Query q(tr, QStringLiteral("delete from %1 where ID_OK=:d0").arg(QLatin1String(table)));
        q.bindInt(0, id);
        q.execute();
    }
}

std::vector<StoredPeriod> storedPeriods(fb::Transaction& tr)
{
    std::vector<StoredPeriod> out;
    fb::Query q(tr, QStringLiteral("select ID_OK, ODK, DOK from OKRES order by ID_OK"));
    q.execute();
    while (q.next())
        out.push_back({int(q.integer(0)), core::Period::ofDays(q.date(1), q.date(2))});
    return out;
}

StoredParts storedParts(fb::Transaction& tr, int id)
{
    fb::Query q(tr, QStringLiteral("select (select count(*) from ZASADY where ID_OK=:d0), "
                                   "(select count(*) from AKT_STR where ID_OK=:d0), "
                                   "(select count(*) from POZYCZKI where ID_OK=:d0), "
                                   "(select count(*) from DANE_KAP where ID_OK=:d0 and ZRODLO=0) "
                                   "from RDB$DATABASE"));
    q.bindInt(0, id);
    q.execute();
    StoredParts parts;
    if (q.next())
        parts = {q.integer(0), q.integer(1), q.integer(2), q.integer(3)};
    q.close();
    return parts;
}

} // namespace data
