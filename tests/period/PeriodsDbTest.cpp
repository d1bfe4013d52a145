#include <gtest/gtest.h>

#include "data/Schema.h"
#include "data/Session.h"
#include "period/Periods.h"
#include "support/TempDb.h"

namespace {

// A fresh reporting database attached to a session as the program attaches it.
class PeriodsDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        data::createReportingSchema(tmp.db());
        session.db.attachKsu(tmp.params());
    }

    void exec(const QString& sql) { session.db.ksu.executeImmediate(sql); }

    void select(int fromMonth, int fromYear, int toMonth, int toYear)
    {
        period::computePeriodDates(session, QString::number(fromMonth), QString::number(fromYear),
                                   QString::number(toMonth), QString::number(toYear));
    }

    testsupport::TempDb tmp;
    data::Session session;
};

TEST_F(PeriodsDb, FirstPeriodGetsId1AndPrevious0WithDayOnlyDates)
{
    select(1, 2013, 12, 2013);
    period::createPeriod(session);
    EXPECT_EQ(session.period.currentId, "1");
    EXPECT_EQ(session.period.previousId, "0");

    fb::Query q(session.db.reporting(), "select ID_OK, ODK, DOK, DATAW, WPROWADZIL from OKRES");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 1);
    EXPECT_EQ(q.date(1), QDate(2013, 1, 1));
    EXPECT_EQ(q.date(2), QDate(2013, 12, 31));
    EXPECT_FALSE(q.isNull(3));
    EXPECT_LE(qAbs(q.timestamp(3).secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_EQ(q.integer(4), 1);
    EXPECT_FALSE(q.next());
}

TEST_F(PeriodsDb, NextPeriodFollowsTheHighestIdAndIsCommitted)
{
    exec("insert into OKRES (ID_OK, ODK, DOK) values (1, '2012-01-01', '2012-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (7, '2011-01-01', '2011-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (3, '2010-01-01', '2010-12-31')");
    select(1, 2013, 6, 2013);
    period::createPeriod(session);
    EXPECT_EQ(session.period.previousId, "7");
    EXPECT_EQ(session.period.currentId, "8");

    // Another transaction sees the row: the insert was committed.
    fb::Transaction other(tmp.db());
    fb::Query q(other, "select DOK from OKRES where ID_OK = 8");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.date(0), QDate(2013, 6, 30));
}

TEST_F(PeriodsDb, IdsFreedAtTheTopAreGivenOutAgain)
{
    for (int month = 1; month <= 3; ++month) {
        select(month, 2013, month, 2013);
        period::createPeriod(session);
    }
    EXPECT_EQ(session.period.currentId, "3");

    // Overwriting the newest period: its row goes and the new one takes its id again.
    exec("delete from OKRES where ID_OK = 3");
    select(3, 2013, 3, 2013);
    period::createPeriod(session);
    EXPECT_EQ(session.period.currentId, "3");
    EXPECT_EQ(session.period.previousId, "2");

    // Overwriting an older one: the new row comes after the highest.
    exec("delete from OKRES where ID_OK = 2");
    select(2, 2013, 2, 2013);
    period::createPeriod(session);
    EXPECT_EQ(session.period.currentId, "4");
    EXPECT_EQ(session.period.previousId, "3");
    EXPECT_EQ(period::findPeriod(session), 4);
}

TEST_F(PeriodsDb, FindPeriodMatchesBothDaysAndTakesTheLowestId)
{
    select(1, 2013, 12, 2013);
    EXPECT_FALSE(period::findPeriod(session).has_value());

    exec("insert into OKRES (ID_OK, ODK, DOK) values (5, '2013-01-01', '2013-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (9, '2013-01-01', '2013-06-30')");   // same start only
    exec("insert into OKRES (ID_OK, ODK, DOK) values (3, '2013-01-01', '2013-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (2, '2013-02-01', '2013-12-31')");   // same end only
    EXPECT_EQ(period::findPeriod(session), 3);

    select(1, 2013, 6, 2013);
    EXPECT_EQ(period::findPeriod(session), 9);
    select(2, 2013, 11, 2013);
    EXPECT_FALSE(period::findPeriod(session).has_value());
}

TEST_F(PeriodsDb, CreatedPeriodIsFoundAgain)
{
    select(2, 2012, 2, 2012);
    period::createPeriod(session);
    EXPECT_EQ(session.period.endText, "2012-02-29");
    core::PeriodState before = session.period;
    select(2, 2012, 2, 2012);
    EXPECT_EQ(period::findPeriod(session), before.currentIdInt());
}

TEST_F(PeriodsDb, GroupTableKeepsDatabaseOrderAndOnlyTopLevelRows)
{
    exec(QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values ('Bezzwrotne środki', 20, 0, 0)"));
    exec(QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values ('Dotacja', 21, 20, 2)"));
    exec(QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values ('Aporty', 10, 0, 1)"));
    session.groups.push_back({99, "stale", 0, 0});

    period::loadGroupTable(session);
    ASSERT_EQ(session.groups.size(), 2u);
    EXPECT_EQ(session.groups[0].nazwa, QStringLiteral("Bezzwrotne środki"));
    EXPECT_EQ(session.groups[0].kod, 20);
    EXPECT_EQ(session.groups[1].nazwa, "Aporty");
    EXPECT_EQ(session.groups[1].kod, 10);
    EXPECT_EQ(session.groups[1].rodzaj, 1);
    EXPECT_EQ(session.groups[1].grupa, 0);
}

TEST_F(PeriodsDb, GroupTableHasNoFixedSize)
{
    fb::Query ins(session.db.reporting(), "insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values (:d0, :d1, 0, 1)");
    for (int i = 1; i <= 130; ++i) {
        ins.bindText(0, QStringLiteral("Grupa %1").arg(i));
        ins.bindInt(1, i);
        ins.execute();
    }
    session.db.commitReporting();
    period::loadGroupTable(session);
    ASSERT_EQ(session.groups.size(), 130u);
    EXPECT_EQ(session.groups.back().nazwa, "Grupa 130");

    exec("delete from SLOWNIKI");
    period::loadGroupTable(session);
    EXPECT_TRUE(session.groups.empty());
}

} // namespace
