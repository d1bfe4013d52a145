// A commit whose connection is lost, through a relay in front of the server on localhost: the
// answer lost after the server committed, or the request never reaching it. A new connection tells
// which, and a server that cannot be reached leaves it unknown, in bounded time.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <iostream>

#include "data/CommitCheck.h"
#include "support/FreezingProxy.h"
#include "support/TempDb.h"

namespace {

using testsupport::FreezingProxy;

qint64 rowsOf(const fb::ConnectParams& p, const QString& table)
{
    fb::Database db;
    db.attach(p);
    qint64 n = -1;
    {
        fb::Transaction tr(db);
        fb::Query q(tr, QStringLiteral("select count(*) from %1").arg(table));
        q.execute();
        if (q.next())
            n = q.integer(0);
    }
    db.detach();
    return n;
}

TEST(CommitCheck, LostCommitIsFoundStoredOrNotStored)
{
    const auto server = testsupport::serverParams();
    if (!server)
        GTEST_SKIP() << "TARVORS_TEST_SERVER_HOST/USER/PASSWORD not set";
    struct Case {
        const char* what;
        bool answerOnly; // the request reaches the server, only its answer is lost
        data::CommitFate fate;
    };
    for (const Case& c : {Case{"the answer lost after the server committed", true, data::CommitFate::Stored},
                          Case{"the request held before it reached the server", false, data::CommitFate::NotStored}}) {
        SCOPED_TRACE(c.what);
        testsupport::TempDb tmp(QStringLiteral("commit.fdb"), server);
        tmp.db().executeImmediate(QStringLiteral("create table t (x integer)"));
        const fb::ConnectParams direct = tmp.params();
        FreezingProxy relay(3050);
        fb::ConnectParams relayed = direct;
        relayed.host = QStringLiteral("127.0.0.1/%1").arg(relay.port());
        relayed.responseTimeout = 2;

        fb::Database db;
        db.attach(relayed);
        fb::Transaction tr(db);
        fb::Query(tr, QStringLiteral("insert into t values (1)")).execute();
        const data::WriteMark mark = data::markOf(tr);
        EXPECT_GT(mark.attachment, 0);
        EXPECT_GT(mark.transaction, 0);
        if (c.answerOnly) {
            relay.loseAnswers();
        } else {
            relay.freeze();
        }
        QThread::msleep(150); // the relay's loop has taken it up
        QElapsedTimer t;
        t.start();
        try {
            tr.commit();
            ADD_FAILURE() << "the commit was answered";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.isNetworkError()) << e.message().toStdString();
        }
        const qint64 commitMs = t.elapsed();
        t.restart();
        const data::CommitFate fate = data::lookForCommit(direct, mark, [](fb::Transaction& look) {
            fb::Query q(look, QStringLiteral("select count(*) from t"));
            q.execute();
            return q.next() && q.integer(0) == 1;
        });
        const qint64 lookMs = t.elapsed();
        std::cout << c.what << ": commit gave up after " << commitMs << " ms, the look took " << lookMs << " ms\n";
        EXPECT_EQ(int(fate), int(c.fate));
        EXPECT_LT(lookMs, data::kLookSeconds * 1000 + 1000);

        // Whatever the relay still holds cannot change it any more.
        relay.thaw();
        QThread::msleep(500);
        EXPECT_EQ(rowsOf(direct, QStringLiteral("t")), c.fate == data::CommitFate::Stored ? 1 : 0);
        db.detach();
    }
}

TEST(CommitCheck, ServerThatDoesNotAnswerLeavesItUnknownInBoundedTime)
{
    FreezingProxy silent(0);
    fb::ConnectParams p;
    p.host = QStringLiteral("127.0.0.1/%1").arg(silent.port());
    p.path = QStringLiteral("/tmp/nothing.fdb");
    p.user = QStringLiteral("SYSDBA");
    p.password = QStringLiteral("x");
    p.connectTimeout = 60; // cut to the look's own limit
    QElapsedTimer t;
    t.start();
    bool asked = false;
    EXPECT_EQ(int(data::lookForCommit(p, {1, 1}, [&](fb::Transaction&) { return asked = true; })),
              int(data::CommitFate::Unknown));
    EXPECT_FALSE(asked);
    std::cout << "unknown after " << t.elapsed() << " ms\n";
    EXPECT_LT(t.elapsed(), data::kLookSeconds * 1000 + 1500);
}

} // namespace
