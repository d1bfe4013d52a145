#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

#include "fb/Fb.h"
#include "support/FreezingProxy.h"
#include "support/TempDb.h"

using testsupport::TempDb;

namespace {

TEST(ConnectParams, DatabaseNameJoinsHostAndPath)
{
    fb::ConnectParams p;
    p.path = "/data/baza.fdb";
    EXPECT_EQ(p.databaseName(), "/data/baza.fdb");
    p.host = "localhost";
    EXPECT_EQ(p.databaseName(), "localhost:/data/baza.fdb");
    p.path = "c:\\TarvoRS\\BazaDanych\\baza.fdb";
    EXPECT_EQ(p.databaseName(), "localhost:c:\\TarvoRS\\BazaDanych\\baza.fdb");
}

TEST(Connection, CreateAttachAndDropAFile)
{
    testsupport::TempDir dir;
    fb::ConnectParams p;
    p.user = "SYSDBA";
    p.path = dir.filePath("nowa.fdb");
    {
        fb::Database db;
        db.create(p);
        EXPECT_TRUE(db.isAttached());
        EXPECT_TRUE(QFile::exists(p.path));
        fb::Transaction tr(db);
        fb::Query q(tr, "select mon$sql_dialect, trim(c.rdb$character_set_name) from mon$database "
                        "cross join rdb$database d join rdb$character_sets c "
                        "on c.rdb$character_set_name = d.rdb$character_set_name");
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.integer(0), 3);
        EXPECT_EQ(q.text(1), "UTF8");
    }
    fb::Database db;
    db.attach(p);
    EXPECT_EQ(db.params().path, p.path);
    db.drop();
    EXPECT_FALSE(db.isAttached());
    EXPECT_FALSE(QFile::exists(p.path));
}

TEST(Connection, MissingFileNamesTheFile)
{
    testsupport::TempDir dir;
    fb::ConnectParams p;
    p.user = "SYSDBA";
    p.path = dir.filePath("brak.fdb");
    fb::Database db;
    try {
        db.attach(p);
        FAIL() << "attached a missing file";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains("brak.fdb")) << e.message().toStdString();
        EXPECT_NE(e.code(), 0);
    }
    EXPECT_FALSE(db.isAttached());
}

// The same connection facts over the server on localhost, when scripts/test has started one.
class ServerConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = testsupport::serverParams();
        if (!server_) {
            GTEST_SKIP() << "TARVORS_TEST_SERVER_HOST/USER/PASSWORD not set";
        }
    }
    std::optional<fb::ConnectParams> server_;
};

TEST_F(ServerConnection, RoundTripThroughTheServer)
{
    TempDb tmp("srv.fdb", server_);
    fb::Transaction tr(tmp.db());
    fb::Query ddl(tr, "create table s (n numeric(15,2), v varchar(40))");
    ddl.execute();
    tr.commit();
    fb::Query ins(tr, "insert into s values (:d0, :d1)");
    ins.bindMoney(0, core::Money::fromRaw(-3000000)).bindText(1, QString::fromUtf8("Łódź, ul. Źródlana")).execute();
    fb::Query sel(tr, "select n, v, mon$remote_protocol from s cross join mon$attachments "
                      "where mon$attachment_id = current_connection");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text(0), "-300");
    EXPECT_EQ(sel.text(1), QString::fromUtf8("Łódź, ul. Źródlana"));
    EXPECT_FALSE(sel.text(2).isEmpty()); // really remote
}

TEST_F(ServerConnection, WrongPasswordIsRejectedWithoutShowingIt)
{
    TempDb tmp("pw.fdb", server_);
    fb::ConnectParams bad = tmp.params();
    bad.password = "zle-haslo-123";
    fb::Database db;
    try {
        db.attach(bad);
        FAIL() << "attached with a wrong password";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains("password")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("zle-haslo-123"));
        EXPECT_TRUE(e.hasCode(335544472L)); // isc_login
    }
    EXPECT_FALSE(db.isAttached());
}

TEST_F(ServerConnection, MissingFileOnTheServer)
{
    testsupport::TempDir dir;
    fb::ConnectParams p = *server_;
    p.path = dir.filePath("brak.fdb");
    fb::Database db;
    try {
        db.attach(p);
        FAIL();
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains("brak.fdb")) << e.message().toStdString();
    }
}

// A listener that accepts the connection and never answers: the attach gives up in its time.
TEST(ConnectionTimeLimit, SilentListenerEndsTheAttachInTime)
{
    testsupport::FreezingProxy silent(0);
    fb::ConnectParams p;
    p.host = QStringLiteral("127.0.0.1/%1").arg(silent.port());
    p.path = QStringLiteral("/tmp/nothing.fdb");
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("x");
    p.connectTimeout = 2;
    fb::Database db;
    QElapsedTimer t;
    t.start();
    try {
        db.attach(p);
        FAIL() << "attached to a listener that never answers";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nie odpowiedział"))) << e.message().toStdString();
        EXPECT_TRUE(e.isNetworkError());
    }
    EXPECT_LT(t.elapsed(), 6000);
    EXPECT_FALSE(db.isAttached());
}

// A server that stops answering in the middle of the work: the waiting call ends within the
// response limit with a message naming the database, and the program can let go of it.
TEST_F(ServerConnection, FrozenConnectionEndsTheCallInBoundedTime)
{
    TempDb tmp("frozen.fdb", server_);
    tmp.db().executeImmediate("create table f (x integer)");
    testsupport::FreezingProxy proxy(3050);
    fb::ConnectParams p = tmp.params();
    p.host = QStringLiteral("127.0.0.1/%1").arg(proxy.port());
    p.responseTimeout = 2;
    fb::Database db;
    db.attach(p);
    {
        fb::Transaction tr(db);
        fb::Query ins(tr, "insert into f values (:d0)");
        ins.bindInt(0, 1).execute();
        proxy.freeze();
        QElapsedTimer t;
        t.start();
        try {
            ins.bindInt(0, 2).execute();
            FAIL() << "a frozen connection answered";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.message().contains(p.databaseName())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("nie odpowiadał"))) << e.message().toStdString();
        }
        EXPECT_LT(t.elapsed(), 6000);
        EXPECT_GE(t.elapsed(), 1500);
    }
    QElapsedTimer t;
    t.start();
    EXPECT_NO_THROW(db.detach());
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_FALSE(db.isAttached());
}

// The server answers the first packet of the connection and then stops answering, in the middle
// of the attach (the client library waits for ever there): the attach gives up in its time.
TEST_F(ServerConnection, ServerSilentHalfWayThroughTheAttachEndsItInTime)
{
    TempDb tmp("halfway.fdb", server_);
    testsupport::FreezingProxy proxy(3050);
    int answers = 0;
    proxy.freezeWhen([&answers] { return ++answers >= 2; });
    fb::ConnectParams p = tmp.params();
    p.host = QStringLiteral("127.0.0.1/%1").arg(proxy.port());
    p.connectTimeout = 2;
    fb::Database db;
    QElapsedTimer t;
    t.start();
    try {
        db.attach(p);
        FAIL() << "attached through a frozen relay";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nie odpowiedział w ciągu 2 s"))) << e.message().toStdString();
        EXPECT_TRUE(e.isNetworkError());
    }
    EXPECT_TRUE(proxy.triggered());
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_FALSE(db.isAttached());
}

// The server stops answering on one connection: once that one is given up, the other connection
// to the same server is given up with it, so the program's next call there (a rollback, a detach)
// fails at once instead of waiting the limit again. Attached anew, it works when the server is back.
TEST_F(ServerConnection, SilentServerOnOneConnectionGivesUpTheOthersToIt)
{
    TempDb tmp("silent.fdb", server_);
    testsupport::FreezingProxy proxy(3050);
    fb::ConnectParams p = tmp.params();
    p.host = QStringLiteral("127.0.0.1/%1").arg(proxy.port());
    p.responseTimeout = 2;
    fb::Database waiting;
    fb::Database other;
    waiting.attach(p);
    other.attach(p);
    const auto one = [](fb::Database& db) {
        fb::Transaction tr(db);
        fb::Query q(tr, "select 1 from rdb$database");
        q.execute();
        return q.next() ? q.integer(0) : -1;
    };
    EXPECT_EQ(one(other), 1);
    proxy.freeze();
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(one(waiting), fb::Error);
    EXPECT_GE(t.elapsed(), 1500);
    EXPECT_TRUE(waiting.isLost());
    EXPECT_TRUE(other.isLost());
    t.restart();
    EXPECT_THROW(one(other), fb::Error);
    EXPECT_LT(t.elapsed(), 500);
    other.detach();
    waiting.detach();
    EXPECT_LT(t.elapsed(), 1000);

    proxy.thaw();
    other.attach(p);
    EXPECT_FALSE(other.isLost());
    EXPECT_EQ(one(other), 1);
}

// The program gives up the work (Przerwij): a call waiting for a server that does not answer
// fails at once, with a message that says the connection was broken off, not that the server was
// silent.
TEST_F(ServerConnection, AbandonServerEndsAWaitingCallAtOnce)
{
    TempDb tmp("abandon.fdb", server_);
    testsupport::FreezingProxy proxy(3050);
    fb::ConnectParams p = tmp.params();
    p.host = QStringLiteral("127.0.0.1/%1").arg(proxy.port());
    p.responseTimeout = 60;
    fb::Database db;
    db.attach(p);
    proxy.freeze();
    QString message;
    std::thread waiting([&] {
        try {
            fb::Transaction tr(db);
            fb::Query q(tr, "select 1 from rdb$database");
            q.execute();
        } catch (const fb::Error& e) {
            message = e.message();
        }
    });
    QThread::msleep(300);
    QElapsedTimer t;
    t.start();
    fb::abandonServer(p.host);
    waiting.join();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(message.contains(QStringLiteral("zostało przerwane"))) << message.toStdString();
    EXPECT_TRUE(message.contains(p.databaseName())) << message.toStdString();
    EXPECT_TRUE(db.isLost());
    db.detach();
    EXPECT_FALSE(db.isAttached());

    // An attach to that server waiting half way is given up as well (the work's connection beside
    // these, still being made).
    testsupport::FreezingProxy halfWay(3050);
    int answers = 0;
    halfWay.freezeWhen([&answers] { return ++answers >= 2; });
    p.host = QStringLiteral("127.0.0.1/%1").arg(halfWay.port());
    p.connectTimeout = 60;
    fb::Database attaching;
    message.clear();
    std::thread attach([&] {
        try {
            attaching.attach(p);
        } catch (const fb::Error& e) {
            message = e.message();
        }
    });
    while (!halfWay.triggered())
        QThread::msleep(20);
    t.restart();
    fb::abandonServer(p.host);
    attach.join();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(message.contains(QStringLiteral("zostało przerwane"))) << message.toStdString();
    EXPECT_FALSE(attaching.isAttached());
}

// A statement that would run for minutes, stopped from another thread: the call fails at once
// with an error, and the connection then serves the next statement. On an idle or detached
// connection the request does nothing.
class CancelRunningCall : public ::testing::TestWithParam<bool> {};

TEST_P(CancelRunningCall, StopsALongStatementAndTheConnectionGoesOn)
{
    std::optional<fb::ConnectParams> server;
    if (GetParam()) {
        server = testsupport::serverParams();
        if (!server)
            GTEST_SKIP() << "TARVORS_TEST_SERVER_HOST/USER/PASSWORD not set";
    }
    TempDb tmp("lang.fdb", server);
    fb::Database& db = tmp.db();
    const QString endless = QStringLiteral("select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, "
                                           "rdb$fields d");

    QElapsedTimer t;
    t.start();
    std::atomic<bool> failed{false};
    std::thread running([&] {
        try {
            fb::Transaction tr(db);
            fb::Query q(tr, endless);
            q.execute();
            q.next();
        } catch (const fb::Error&) {
            failed = true;
        }
    });
    QThread::msleep(300);
    db.cancelRunningCall();
    running.join();
    EXPECT_TRUE(failed.load());
    EXPECT_LT(t.elapsed(), 10000);

    const auto one = [&db] {
        fb::Transaction tr(db);
        fb::Query q(tr, "select 1 from rdb$database");
        q.execute();
        return q.next() ? q.integer(0) : -1;
    };
    EXPECT_EQ(one(), 1);
    EXPECT_EQ(one(), 1);

    // Asked for when nothing runs: the next call is not the one that fails.
    db.cancelRunningCall();
    EXPECT_EQ(one(), 1);

    db.detach();
    db.cancelRunningCall();
    db.attach(tmp.params());
    EXPECT_EQ(one(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, CancelRunningCall, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Server" : "Embedded"; });

} // namespace
