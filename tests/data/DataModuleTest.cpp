#include <gtest/gtest.h>

#include "data/DataModule.h"
#include "data/ReadSnapshot.h"
#include "data/WriteScope.h"
#include "support/ReportingDb.h"

namespace {

qint64 count(fb::Database& db, const char* sql)
{
    fb::Transaction tr(db);
    fb::Query q(tr, sql);
    q.execute();
    return q.next() ? q.integer(0) : -1;
}

TEST(DataModule, ReportingWritesAreVisibleToOthersAfterCommitReporting)
{
    testsupport::ReportingDb ksu;
    const fb::ConnectParams p = ksu.params();
    ksu.db().detach();

    data::DataModule dm;
    dm.attachKsu(p);
    EXPECT_TRUE(dm.ksuConnected());
    EXPECT_TRUE(dm.reporting().isActive());

    fb::Database other;
    other.attach(p);
    fb::Query ins(dm.reporting(), "insert into LOGOWANIE (Wersja) values (:d0)");
    ins.bindText(0, "Prog 1.16.5").execute();
    EXPECT_EQ(count(other, "select count(*) from logowanie"), 0);
    dm.commitReporting();
    EXPECT_TRUE(dm.reporting().isActive()); // the long transaction stays open
    EXPECT_EQ(count(other, "select count(*) from logowanie"), 1);

    // Read committed: the long transaction sees what others commit later.
    {
        fb::Transaction tr(other);
        fb::Query q(tr, "insert into LOGOWANIE (Wersja) values ('inny')");
        q.execute();
        tr.commit();
    }
    fb::Query sel(dm.reporting(), "select count(*) from logowanie");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.integer(0), 2);
    other.detach();
    dm.disconnectAll();
    EXPECT_FALSE(dm.ksuConnected());
    ksu.db().attach(p); // for the drop
}

// While a ReadSnapshot lives, every read of reporting() sees the database as it was when it began
// (another connection's commit meanwhile is not seen) and nothing can be written through it; an
// inner snapshot or one inside a write changes nothing. Afterwards reporting() reads as before.
TEST(DataModule, ReadSnapshotReadsOneCommittedState)
{
    testsupport::ReportingDb ksu;
    const fb::ConnectParams p = ksu.params();
    ksu.db().detach();
    data::DataModule dm;
    dm.attachKsu(p);
    fb::Database other;
    other.attach(p);
    auto logged = [&dm] {
        fb::Query q(dm.reporting(), "select count(*) from logowanie");
        q.execute();
        const qint64 n = q.next() ? q.integer(0) : -1;
        q.close();
        return n;
    };

    {
        const data::ReadSnapshot snapshot(dm);
        EXPECT_EQ(logged(), 0);
        other.executeImmediate("insert into LOGOWANIE (Wersja) values ('inny')");
        EXPECT_EQ(logged(), 0);
        {
            const data::ReadSnapshot inner(dm);
            EXPECT_EQ(logged(), 0);
        }
        EXPECT_EQ(logged(), 0);
        fb::Query write(dm.reporting(), "insert into LOGOWANIE (Wersja) values ('odczyt')");
        EXPECT_THROW(write.execute(), fb::Error);
    }
    EXPECT_EQ(logged(), 1);
    {
        // A write's own transaction is already one state: the snapshot inside it is that one.
        data::WriteScope scope(dm);
        const data::ReadSnapshot snapshot(dm);
        EXPECT_EQ(&dm.reporting(), &scope.transaction());
    }
    other.detach();
}

TEST(DataModule, ReconnectTarvoKeepsItsParametersAndQueriesWork)
{
    testsupport::TempDb tarvo("fundacja.fdb");
    const fb::ConnectParams p = tarvo.params();
    {
        fb::Transaction tr(tarvo.db());
        fb::Query q(tr, "create table umowy (id integer)");
        q.execute();
        tr.commit();
    }
    tarvo.db().detach();

    data::DataModule dm;
    dm.attachTarvo(p);
    fb::Query q(dm.loanAccounting(), "select count(*) from umowy");
    q.execute();
    ASSERT_TRUE(q.next());
    dm.reconnectTarvo();
    EXPECT_TRUE(dm.tarvoConnected());
    EXPECT_EQ(dm.tarvo.params().path, p.path);
    EXPECT_TRUE(dm.loanAccounting().isActive());
    q.execute(); // prepared again on the new attachment
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 0);
    dm.disconnectAll();
    tarvo.db().attach(p);
}

TEST(DataModule, ReconnectWithoutAConnectionFails)
{
    data::DataModule dm;
    EXPECT_THROW(dm.reconnectTarvo(), fb::Error);
    EXPECT_NO_THROW(dm.disconnectAll());
    EXPECT_NO_THROW(dm.commitReporting());
}

} // namespace
