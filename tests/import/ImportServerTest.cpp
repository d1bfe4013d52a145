// Imports through a real server on localhost (started by scripts/test): two imports of one
// reporting database never mix, and a server that stops answering ends the run in bounded time
// with a message that names it, storing nothing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"
#include "support/FreezingProxy.h"
#include "support/TempDb.h"

namespace {

using fixtures::ContractSpec;

class ServerImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = testsupport::serverParams();
        if (!server_) {
            GTEST_SKIP() << "TARVORS_TEST_SERVER_HOST/USER/PASSWORD not set";
        }
        ksu_ = *server_;
        ksu_.path = dir_.filePath(QStringLiteral("ksu.fdb"));
        data::createReportingDatabase(ksu_);
        {
            fixtures::LoanDb loan(dir_.filePath(QStringLiteral("tarvo.fdb")));
            for (int i = 0; i < 8; ++i) {
                ContractSpec c;
                c.amount = core::Money::fromInt(9000 + 1000 * i);
                loan.addContract(c);
            }
        }
        QFile::setPermissions(dir_.filePath(QStringLiteral("tarvo.fdb")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        exec({"insert into SLOWNIKI values ('Kapitał własny',10,0,0)",
              "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2012-01-01','2012-12-31',1)",
              "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,0,'wzrost',100)",
              "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) "
              "values (1,1,'Dotacja',351235.06,11,10,1)"});
    }

    void exec(std::initializer_list<const char*> statements)
    {
        fb::Database db;
        db.attach(ksu_);
        for (const char* s : statements)
            db.executeImmediate(QString::fromUtf8(s));
        db.detach();
    }

    QString scalar(const QString& sql)
    {
        fb::Database db;
        db.attach(ksu_);
        QString out;
        {
            fb::Transaction tr(db);
            fb::Query q(tr, sql);
            q.execute();
            if (q.next())
                out = q.text(0);
        }
        db.detach();
        return out;
    }

    // A program folder whose TR.ini reaches both databases at `host`.
    QString folder(const QString& name, const QString& host, int responseTimeout)
    {
        const QString home = dir_.filePath(name);
        QDir().mkpath(home);
        QFile ini(home + QStringLiteral("/TR.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Settings]\nHost=%1\nPath_ksu=%2\nPath=%3\nuser=%4\npassword=%5\n"
                                 "Timeout_response=%6\nTimeout_connect=%6\n")
                      .arg(host, ksu_.path, dir_.filePath(QStringLiteral("tarvo.fdb")), ksu_.user, ksu_.password)
                      .arg(responseTimeout)
                      .toUtf8());
        return home;
    }

    std::unique_ptr<QProcess> start(const QString& home, const QStringList& extra)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVORS_HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(TARVORS_CLI_PATH), QStringList{QStringLiteral("import"), QStringLiteral("01/2013"),
                                                               QStringLiteral("06/2013"), QStringLiteral("--progress")}
                                                       + extra);
        return p;
    }

    // Waits until the process's progress shows `percent` (its stderr read so far is kept).
    static bool waitForProgress(QProcess& p, int percent, QString& err)
    {
        const QString mark = QStringLiteral("%1%").arg(percent, 3);
        QElapsedTimer t;
        t.start();
        while (!err.contains(mark) && t.elapsed() < 60000) {
            if (!p.waitForReadyRead(200) && p.state() == QProcess::NotRunning)
                return false;
            err += QString::fromUtf8(p.readAllStandardError());
        }
        return err.contains(mark);
    }

    std::optional<fb::ConnectParams> server_;
    testsupport::TempDir dir_;
    fb::ConnectParams ksu_;
};

TEST_F(ServerImport, SecondImportIsRefusedWhileTheFirstRuns)
{
    testsupport::FreezingProxy proxy(3050);
    // The first run goes through the relay, which holds it still once it has the period's lock.
    auto first = start(folder("a", QStringLiteral("127.0.0.1/%1").arg(proxy.port()), 60), {});
    QString firstErr;
    ASSERT_TRUE(waitForProgress(*first, 10, firstErr)) << firstErr.toStdString();
    proxy.freeze();

    auto second = start(folder("b", QStringLiteral("localhost"), 60), {QStringLiteral("--overwrite")});
    ASSERT_TRUE(second->waitForFinished(30000));
    const QString secondErr = QString::fromUtf8(second->readAllStandardError());
    EXPECT_EQ(second->exitCode(), 1) << secondErr.toStdString();
    EXPECT_TRUE(secondErr.contains(QStringLiteral("inny import lub zapis"))) << secondErr.toStdString();
    EXPECT_TRUE(secondErr.contains(QStringLiteral("nic nie zapisano"))) << secondErr.toStdString();

    proxy.thaw();
    ASSERT_TRUE(first->waitForFinished(60000));
    firstErr += QString::fromUtf8(first->readAllStandardError());
    EXPECT_EQ(first->exitCode(), 0) << firstErr.toStdString();

    // One period, one statistics row, the capital carried over once.
    EXPECT_EQ(scalar("select count(*) from OKRES where ODK = '2013-01-01'"), "1");
    EXPECT_EQ(scalar("select count(*) from POZYCZKI"), "1");
    EXPECT_EQ(scalar("select sum(WARTOSC) from KAPITAL_FUND k join OKRES o on o.ID_OK = k.ID_OK "
                     "where o.ODK = '2013-01-01'"),
              "351235.06");
}

TEST_F(ServerImport, FrozenServerEndsTheRunNamingItAndStoringNothing)
{
    const QString before = scalar("select count(*) from OKRES") + "/" + scalar("select count(*) from ZASADY") + "/"
                           + scalar("select count(*) from KAPITAL_FUND");
    QElapsedTimer t;
    {
        testsupport::FreezingProxy proxy(3050);
        const QString host = QStringLiteral("127.0.0.1/%1").arg(proxy.port());
        auto run = start(folder("c", host, 2), {});
        QString err;
        ASSERT_TRUE(waitForProgress(*run, 13, err)) << err.toStdString();
        proxy.freeze();
        t.start();
        ASSERT_TRUE(run->waitForFinished(30000)) << "still waiting for a frozen server";
        err += QString::fromUtf8(run->readAllStandardError());
        EXPECT_LT(t.elapsed(), 12000);
        EXPECT_EQ(run->exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("nie odpowi")))
            << err.toStdString(); // a call or the attach of a reconnection
        EXPECT_TRUE(err.contains(host)) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("nic nie zapisano"))) << err.toStdString();
    }
    // The relay is gone: the server rolls the abandoned run back.
    QElapsedTimer settle;
    settle.start();
    QString after;
    do {
        after = scalar("select count(*) from OKRES") + "/" + scalar("select count(*) from ZASADY") + "/"
                + scalar("select count(*) from KAPITAL_FUND");
    } while (after != before && settle.elapsed() < 10000);
    EXPECT_EQ(after, before);
}

} // namespace
