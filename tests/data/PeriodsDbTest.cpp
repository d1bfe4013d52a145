#include <gtest/gtest.h>

#include "data/Dictionary.h"
#include "data/Periods.h"
#include "fb/Fb.h"
#include "support/ReportingDb.h"

namespace {

// A fresh reporting database with one read-committed transaction, as the program works on it.
class PeriodsDb : public ::testing::Test {
protected:
    void SetUp() override { tr = std::make_unique<fb::Transaction>(tmp.db()); }
    void TearDown() override { tr.reset(); }

    void exec(const QString& sql)
    {
        tr->commitRetaining();
        tmp.db().executeImmediate(sql);
    }

    static core::Period months(int fromMonth, int fromYear, int toMonth, int toYear)
    {
        return *core::Period::fromMonths(fromMonth, fromYear, toMonth, toYear);
    }

    testsupport::ReportingDb tmp;
    std::unique_ptr<fb::Transaction> tr;
};

TEST_F(PeriodsDb, FirstPeriodGetsId1AndPrevious0WithDayOnlyDates)
{
    const data::CreatedPeriod p = data::createPeriod(*tr, months(1, 2013, 12, 2013));
    EXPECT_EQ(p.id, 1);
    EXPECT_EQ(p.previousId, 0);

    fb::Query q(*tr, "select ID_OK, ODK, DOK, DATAW, WPROWADZIL from OKRES");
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

TEST_F(PeriodsDb, NextPeriodFollowsTheHighestIdInTheCallersTransaction)
{
    exec("insert into OKRES (ID_OK, ODK, DOK) values (1, '2012-01-01', '2012-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (7, '2011-01-01', '2011-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (3, '2010-01-01', '2010-12-31')");
    const data::CreatedPeriod p = data::createPeriod(*tr, months(1, 2013, 6, 2013));
    EXPECT_EQ(p.previousId, 7);
    EXPECT_EQ(p.id, 8);

    // Another transaction sees the row once the caller commits.
    tr->commitRetaining();
    fb::Transaction other(tmp.db());
    fb::Query q(other, "select DOK from OKRES where ID_OK = 8");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.date(0), QDate(2013, 6, 30));
}

TEST_F(PeriodsDb, IdsFreedAtTheTopAreGivenOutAgain)
{
    data::CreatedPeriod p;
    for (int month = 1; month <= 3; ++month)
        p = data::createPeriod(*tr, months(month, 2013, month, 2013));
    EXPECT_EQ(p.id, 3);

    // Overwriting the newest period: its row goes and the new one takes its id again.
    data::deletePeriodRows(*tr, 3);
    p = data::createPeriod(*tr, months(3, 2013, 3, 2013));
    EXPECT_EQ(p.id, 3);
    EXPECT_EQ(p.previousId, 2);

    // Overwriting an older one: the new row comes after the highest.
    data::deletePeriodRows(*tr, 2);
    p = data::createPeriod(*tr, months(2, 2013, 2, 2013));
    EXPECT_EQ(p.id, 4);
    EXPECT_EQ(p.previousId, 3);
    EXPECT_EQ(data::findPeriod(*tr, months(2, 2013, 2, 2013)), 4);
}

TEST_F(PeriodsDb, FindPeriodMatchesBothDaysAndTakesTheLowestId)
{
    EXPECT_FALSE(data::findPeriod(*tr, months(1, 2013, 12, 2013)).has_value());

    exec("insert into OKRES (ID_OK, ODK, DOK) values (5, '2013-01-01', '2013-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (9, '2013-01-01', '2013-06-30')"); // same start only
    exec("insert into OKRES (ID_OK, ODK, DOK) values (3, '2013-01-01', '2013-12-31')");
    exec("insert into OKRES (ID_OK, ODK, DOK) values (2, '2013-02-01', '2013-12-31')"); // same end only
    EXPECT_EQ(data::findPeriod(*tr, months(1, 2013, 12, 2013)), 3);
    EXPECT_EQ(data::findPeriod(*tr, months(1, 2013, 6, 2013)), 9);
    EXPECT_FALSE(data::findPeriod(*tr, months(2, 2013, 11, 2013)).has_value());
}

TEST_F(PeriodsDb, CreatedPeriodIsFoundAgain)
{
    const core::Period february = months(2, 2012, 2, 2012);
    EXPECT_EQ(february.lastText(), "2012-02-29");
    const data::CreatedPeriod p = data::createPeriod(*tr, february);
    EXPECT_EQ(data::findPeriod(*tr, months(2, 2012, 2, 2012)), p.id);
}

TEST_F(PeriodsDb, GroupTableKeepsDatabaseOrderAndOnlyTopLevelRows)
{
    exec(QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values ('Bezzwrotne środki', 20, 0, 0)"));
    exec(QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values ('Dotacja', 21, 20, 2)"));
    exec(QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values ('Aporty', 10, 0, 1)"));
    const std::vector<core::DictEntry> groups = data::groupTable(*tr);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].nazwa, QStringLiteral("Bezzwrotne środki"));
    EXPECT_EQ(groups[0].kod, 20);
    EXPECT_EQ(groups[1].nazwa, "Aporty");
    EXPECT_EQ(groups[1].kod, 10);
    EXPECT_EQ(groups[1].rodzaj, 1);
    EXPECT_EQ(groups[1].grupa, 0);
}

TEST_F(PeriodsDb, GroupTableHasNoFixedSize)
{
    fb::Query ins(*tr, "insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values (:d0, :d1, 0, 1)");
    for (int i = 1; i <= 130; ++i) {
        ins.bindText(0, QStringLiteral("Grupa %1").arg(i));
        ins.bindInt(1, i);
        ins.execute();
    }
    const std::vector<core::DictEntry> groups = data::groupTable(*tr);
    ASSERT_EQ(groups.size(), 130u);
    EXPECT_EQ(groups.back().nazwa, "Grupa 130");

    exec("delete from SLOWNIKI");
    EXPECT_TRUE(data::groupTable(*tr).empty());
}

} // namespace
