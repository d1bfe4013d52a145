// Imports through a real server on localhost (started by scripts/test): two imports of one
// reporting database never mix, and a server that stops answering ends the run in bounded time
// with a message that names it, storing nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>
#include <iostream>
#include <memory>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"
#include "data/CommitCheck.h"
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
    QString folder(const QString& name, const QString& host, int responseTimeout, int connectTimeout = 0)
    {
        const QString home = dir_.filePath(name);
        QDir().mkpath(home);
        QFile ini(home + QStringLiteral("/TR.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Settings]\nHost=%1\nPath_ksu=%2\nPath=%3\nuser=%4\npassword=%5\n"
                                 "Timeout_response=%6\nTimeout_connect=%7\n")
                      .arg(host, ksu_.path, dir_.filePath(QStringLiteral("tarvo.fdb")), ksu_.user, ksu_.password)
                      .arg(responseTimeout)
                      .arg(connectTimeout > 0 ? connectTimeout : responseTimeout)
                      .toUtf8());
        return home;
    }

    // Whether the import of 2013 is committed, asked on a connection of its own (the relay's
    // thread asks it before each answer it passes on).
    std::function<bool()> periodCommitted()
    {
        auto db = std::make_shared<fb::Database>();
        db->attach(ksu_);
        return [db] {
            fb::Transaction tr(*db);
            fb::Query q(tr, QStringLiteral("select count(*) from OKRES where ODK = '2013-01-01'"));
            q.execute();
            return q.next() && q.integer(0) > 0;
        };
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

// The server stops answering at points of the run (the rules, the active and lost loans' scan,
// the statistics beside it, the stored rows): the run ends within Timeout_response and a small
// margin, not once more for each connection it then lets go of, naming the server and storing
// nothing.
TEST_F(ServerImport, FrozenServerEndsTheRunWithinTheResponseLimitStoringNothing)
{
    const int responseTimeout = 4;
    const qint64 marginMs = 2000; // the watchdog looks four times a second; the process ends
    const QString before = scalar("select count(*) from OKRES") + "/" + scalar("select count(*) from ZASADY") + "/"
                           + scalar("select count(*) from KAPITAL_FUND");
    for (int at : {10, 13, 46, 75}) {
        SCOPED_TRACE(at);
        QElapsedTimer t;
        {
            testsupport::FreezingProxy proxy(3050);
            const QString host = QStringLiteral("127.0.0.1/%1").arg(proxy.port());
            // The connect limit is not what is measured here: generous, for a slow (sanitized) build.
            auto run = start(folder(QStringLiteral("c%1").arg(at), host, responseTimeout, 30), {});
            QString err;
            ASSERT_TRUE(waitForProgress(*run, at, err)) << err.toStdString();
            proxy.freeze();
            t.start();
            ASSERT_TRUE(run->waitForFinished(60000)) << "still waiting for a frozen server";
            const qint64 ms = t.elapsed();
            err += QString::fromUtf8(run->readAllStandardError());
            std::cout << "server frozen at " << at << " %: the run ended after " << ms << " ms (Timeout_response "
                      << responseTimeout << " s)\n";
            EXPECT_LT(ms, responseTimeout * 1000 + marginMs);
            EXPECT_EQ(run->exitCode(), 1) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("nie odpowi"))) << err.toStdString();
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
}

// A server that accepts the connection and never answers costs one Timeout_connect: the retry with
// the installation's default credentials is not made after a time-out. So does one that stops
// answering half way through the attach (where the client library itself would wait for ever),
// and the command's process ends although that attach is still waiting.
TEST(SilentServer, CostsOneConnectLimit)
{
    const auto server = testsupport::serverParams();
    for (const bool halfWay : {false, true}) {
        SCOPED_TRACE(halfWay ? "silent after the first answer" : "silent from the start");
        if (halfWay && !server)
            continue;
        testsupport::FreezingProxy relay(halfWay ? 3050 : 0);
        int answers = 0;
        relay.freezeWhen([&answers] { return ++answers >= 2; });
        testsupport::TempDir home;
        const int connectTimeout = 3;
        QFile ini(home.filePath(QStringLiteral("TR.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=127.0.0.1/%1\nPath_ksu=%2\nPath=/tmp/tarvo.fdb\nuser=%3\n"
                                 "password=%4\nTimeout_connect=%5\n")
                      .arg(relay.port())
                      .arg(home.filePath(QStringLiteral("ksu.fdb")), server ? server->user : QStringLiteral("jan"),
                           server ? server->password : QStringLiteral("x"))
                      .arg(connectTimeout)
                      .toUtf8());
        ini.close();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVORS_HOME"), home.path());
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(TARVORS_CLI_PATH),
                {QStringLiteral("import"), QStringLiteral("01/2013"), QStringLiteral("06/2013")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const qint64 ms = t.elapsed();
        const QString err = QString::fromUtf8(p.readAllStandardError());
        std::cout << (halfWay ? "a server silent half way through the attach" : "a server that never answers")
                  << ": the command ended after " << ms << " ms (Timeout_connect " << connectTimeout << " s)\n";
        EXPECT_EQ(relay.triggered(), halfWay);
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("nie odpowiedział w ciągu 3 s"))) << err.toStdString();
        EXPECT_LT(ms, connectTimeout * 1000 + 1500);
    }
}

// The server commits the import but its answer is lost: the run gives up the connection after
// Timeout_response, looks from a new one, finds the period stored and says so; the report file is
// put in its place.
TEST_F(ServerImport, CommitWhoseAnswerIsLostIsFoundStored)
{
    const int responseTimeout = 3;
    testsupport::FreezingProxy relay(3050);
    relay.loseAnswerWhen(periodCommitted());
    const QString home = folder("lost", QStringLiteral("127.0.0.1/%1").arg(relay.port()), responseTimeout);
    auto run = start(home, {});
    ASSERT_TRUE(run->waitForFinished(60000));
    const QString err = QString::fromUtf8(run->readAllStandardError());
    const qint64 ms = relay.sinceTriggered();
    std::cout << "commit's answer lost: the run ended " << ms << " ms later (Timeout_response " << responseTimeout
              << " s)\n";
    ASSERT_TRUE(relay.triggered()) << err.toStdString();
    EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("zerwało się podczas zatwierdzania importu; po ponownym połączeniu "
                                            "sprawdzono, że okres został zapisany")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Plik z importem zapisany w"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("nic nie zapisano"))) << err.toStdString();
    EXPECT_EQ(scalar("select count(*) from OKRES where ODK = '2013-01-01'"), "1");
    EXPECT_EQ(scalar("select count(*) from POZYCZKI"), "1");
    EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Eksport/IMP_2013-01-01_2013-06-30.pdf")));
    EXPECT_LT(ms, (responseTimeout + data::kLookSeconds) * 1000 + 2000);
}

// The network freezes for good while the commit's answer is on its way: the new connection cannot
// be made either, so the run says the outcome is unknown and how to check it (exit code 6), and
// puts no report file in place. The check it names then shows the period, which the server had
// committed.
TEST_F(ServerImport, CommitWhoseNetworkFreezesIsToldUnknownWithHowToCheck)
{
    const int responseTimeout = 3;
    QString home;
    QString err;
    {
        testsupport::FreezingProxy relay(3050);
        relay.freezeWhen(periodCommitted());
        home = folder("frozen", QStringLiteral("127.0.0.1/%1").arg(relay.port()), responseTimeout);
        auto run = start(home, {});
        ASSERT_TRUE(run->waitForFinished(60000));
        err = QString::fromUtf8(run->readAllStandardError());
        const qint64 ms = relay.sinceTriggered();
        std::cout << "network frozen at the commit: the run ended " << ms << " ms later (Timeout_response "
                  << responseTimeout << " s)\n";
        ASSERT_TRUE(relay.triggered()) << err.toStdString();
        EXPECT_EQ(run->exitCode(), 6) << err.toStdString();
        EXPECT_LT(ms, (responseTimeout + data::kLookSeconds) * 1000 + 2000);
    }
    EXPECT_TRUE(err.contains(QStringLiteral("Nie wiadomo, czy import został zapisany"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("tarvors-cli show 01/2013 06/2013"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("nic nie zapisano"))) << err.toStdString();
    EXPECT_TRUE(QDir(home + QStringLiteral("/Eksport")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    QProcess show;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARVORS_HOME"), folder("check", QStringLiteral("localhost"), 60));
    show.setProcessEnvironment(env);
    show.start(QStringLiteral(TARVORS_CLI_PATH),
               {QStringLiteral("show"), QStringLiteral("01/2013"), QStringLiteral("06/2013")});
    ASSERT_TRUE(show.waitForFinished(60000));
    EXPECT_EQ(show.exitCode(), 0) << show.readAllStandardError().toStdString();
}

} // namespace
