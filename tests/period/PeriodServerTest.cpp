// Two stations on one reporting database through the server on localhost: this test process
// (one station) and tarvors-cli processes (the other). A save never goes over a period that the
// other station imported again meanwhile, and a report read while the other station commits is
// read from one moment.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <memory>

#include "core/ShownPeriod.h"
#include "data/Schema.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"
#include "period/PeriodData.h"
#include "support/RecordingPrompter.h"
#include "support/TempDb.h"

namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class PeriodServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::optional<fb::ConnectParams> server = testsupport::serverParams();
        if (!server)
            GTEST_SKIP() << "TARVORS_TEST_SERVER_HOST/USER/PASSWORD not set";
        ksu_ = *server;
        ksu_.path = dir_.filePath(QStringLiteral("ksu.fdb"));
        data::createReportingDatabase(ksu_);
        loan_ = ksu_;
        loan_.path = dir_.filePath(QStringLiteral("tarvo.fdb"));
        {
            fixtures::LoanDb loan(loan_.path);
            for (int i = 0; i < 6; ++i) {
                fixtures::ContractSpec c;
                c.amount = core::Money::fromInt(9000 + 1000 * i);
                loan.addContract(c);
            }
        }
        QFile::setPermissions(loan_.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        // An earlier period with a capital component and a source, carried over by the imports.
        exec({"insert into SLOWNIKI values ('Kapitał własny',10,0,0)",
              "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2011-01-01','2011-12-31',1)",
              "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,0,'wzrost',100)",
              "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,1,'Bank',5000)",
              "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) "
              "values (1,1,'Dotacja',351235.06,11,10,1)"});

        home_ = dir_.filePath(QStringLiteral("stanowisko"));
        QDir().mkpath(home_);
        QFile ini(home_ + QStringLiteral("/TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=%1\nPath_ksu=%2\nPath=%3\nuser=%4\npassword=%5\n")
                      .arg(ksu_.host, ksu_.path, loan_.path, ksu_.user, ksu_.password)
                      .toUtf8());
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

    // Every row of the period tables, as text.
    QString tables()
    {
        fb::Database db;
        db.attach(ksu_);
        QString out;
        {
            fb::Transaction tr(db);
            for (const char* sql : {"select * from OKRES order by ID_OK", "select * from POZYCZKI order by ID_OK",
                                    "select * from AKT_STR order by ID_OK", "select * from ZASADY order by ID_OK",
                                    "select * from DANE_INST order by ID_OK", "select * from DANE_KAP order by ID",
                                    "select * from KAPITAL_FUND order by ID_SKL",
                                    "select ID_OK, IDUMOWY from REJESTR_UMOW order by 1, 2"}) {
                fb::Query q(tr, QString::fromUtf8(sql));
                q.execute();
                out += QString::fromUtf8(sql) + QLatin1Char('\n');
                while (q.next()) {
                    for (int i = 0; i < q.columnCount(); ++i)
                        out += q.text(i) + QLatin1Char('|');
                    out += QLatin1Char('\n');
                }
            }
        }
        db.detach();
        return out;
    }

    std::unique_ptr<QProcess> start(const QStringList& args, const QString& stopAt = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVORS_HOME"), home_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!stopAt.isEmpty())
            env.insert(QStringLiteral("TARVORS_FAULT_STOP_AT"), stopAt);
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(TARVORS_CLI_PATH), args);
        return p;
    }

    CliRun finish(QProcess& p)
    {
        CliRun r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    CliRun cli(const QStringList& args) { return finish(*start(args)); }

    void import(const char* from, const char* to, bool overwrite = false)
    {
        QStringList args{QStringLiteral("import"), QString::fromLatin1(from), QString::fromLatin1(to)};
        if (overwrite)
            args << QStringLiteral("--overwrite");
        const CliRun r = cli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    // True once the process has stopped itself (state T in /proc).
    static bool waitUntilStopped(QProcess& p)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(p.processId()));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray s = stat.readAll();
            const qsizetype close = s.lastIndexOf(')');
            if (close > 0 && s.mid(close + 2, 1) == "T")
                return true;
            if (p.state() == QProcess::NotRunning)
                return false;
            QThread::msleep(10);
        }
        return false;
    }

    testsupport::TempDir dir_;
    fb::ConnectParams ksu_;
    fb::ConnectParams loan_;
    QString home_;
};

// The first station opens a period and edits it; the second imports that period again
// (--overwrite) before the first saves. The save stores nothing and says that the period has to
// be opened again: every table is as the second import left it, no row of the old id comes back.
TEST_F(PeriodServer, SaveAfterAnotherStationImportedThePeriodAgainStoresNothing)
{
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        bool sameId; // a re-import of the newest period gets its id again
    };
    const std::vector<Case> cases{{"newestPeriodKeepsItsId", "01/2013", "12/2013", true},
                                  {"olderPeriodGetsANewId", "01/2012", "12/2012", false}};
    import("01/2012", "12/2012");
    import("01/2013", "12/2013");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::Session station;
        station.db.attachKsu(ksu_);
        station.db.attachTarvo(loan_);
        core::ShownPeriod shown;
        testsupport::RecordingPrompter prompter;
        const auto [fm, fy] = std::pair{QString::fromLatin1(c.from).left(2), QString::fromLatin1(c.from).right(4)};
        const auto [tm, ty] = std::pair{QString::fromLatin1(c.to).left(2), QString::fromLatin1(c.to).right(4)};
        ASSERT_EQ(period::openPeriod(station, shown, core::Period::fromSelection(fm, fy, tm, ty), prompter),
                  period::OpenOutcome::Opened);
        const int openedId = shown.period.currentId;
        shown.sheet.setCount("Jvl_mik", 77);
        shown.sheet.setCount("Jvl_poz_akt", 88);
        shown.sheet.setText("e_nazwa_inst", QStringLiteral("Edycja pierwszego stanowiska"));

        import(c.from, c.to, true);
        const QString afterImport = tables();
        ASSERT_EQ(scalar(QStringLiteral("select count(*) from OKRES where ID_OK = %1").arg(openedId)),
                  c.sameId ? "1" : "0");

        try {
            period::saveAll(station, shown, prompter);
            ADD_FAILURE() << "saved over the other station's import";
        } catch (const period::SaveFailed& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.startsWith(period::replacedText(shown.period.period))) << e.what();
            EXPECT_TRUE(text.endsWith(period::kNothingSavedText)) << e.what();
        }
        EXPECT_EQ(prompter.shownOf(testsupport::RecordingPrompter::Kind::Information).size(), 1u); // the opening's
        EXPECT_EQ(tables(), afterImport);
        station.db.disconnectAll();
    }
}

// A reader stopped half way (between two tables of the opening, or between the opening and the
// capital blocks) while another station commits a change of every table of the period: what it
// writes is the state before the change, whole, and the next reader's output is the new state.
TEST_F(PeriodServer, ReportIsReadFromOneMoment)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* stopAt; // progress percentage where the reader stops
    };
    const QString xml = dir_.filePath(QStringLiteral("plik.xml"));
    const QStringList period{QStringLiteral("01/2013"), QStringLiteral("12/2013")};
    const QStringList exportXml =
        QStringList{QStringLiteral("export-xml")} + period + QStringList{QStringLiteral("-o"), xml};
    const QStringList show = QStringList{QStringLiteral("show")} + period;
    // The check first: the component that loses its value is what it reports differently.
    const std::vector<Case> cases{
        {"checkBeforeTheCapitalAndTheRegister",
         QStringList{QStringLiteral("check")} + period
             + QStringList{QStringLiteral("--format"), QStringLiteral("json")},
         "100"},
        {"exportBetweenTables", exportXml, "40"},
        {"exportBeforeTheCapital", exportXml, "100"},
        {"showBetweenTables", show, "60"},
        {"showBeforeTheCapital", show, "100"},
    };
    import("01/2013", "12/2013");
    // What the reader writes: the XML file, or its output.
    auto output = [&](const Case& c, const CliRun& r) {
        if (c.args.first() != QLatin1String("export-xml"))
            return r.out;
        QFile f(xml);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        const CliRun beforeRun = cli(c.args);
        ASSERT_TRUE(beforeRun.exitCode == 0 || beforeRun.exitCode == 4) << beforeRun.err.toStdString();
        const QString before = output(c, beforeRun);

        auto reader = start(c.args, QString::fromLatin1(c.stopAt));
        ASSERT_TRUE(waitUntilStopped(*reader)) << "the reader did not stop at " << c.stopAt;
        // The other station's commit: every table of the period changes at once.
        fb::Database other;
        other.attach(ksu_);
        {
            fb::Transaction tr(other);
            for (const QString& sql :
                 {QStringLiteral("update DANE_INST set NAZWA = 'Fundusz %1'"),
                  QStringLiteral("update POZYCZKI set MIKRO_LS = MIKRO_LS + %1, MIKRO_WS = MIKRO_WS + 1000 * %1"),
                  QStringLiteral("update AKT_STR set PA_L = PA_L + %1, PA_W = PA_W + 1000 * %1"),
                  QStringLiteral("update ZASADY set OKRES_SPL = %1"),
                  QStringLiteral("update KAPITAL_FUND set WARTOSC = null where %1 > 0"),
                  QStringLiteral("update DANE_KAP set KWOTA = KWOTA + %1"),
                  QStringLiteral("update REJESTR_UMOW set KLIENT = 'Klient %1'")})
                fb::Query(tr, sql.arg(round)).execute();
            tr.commit();
        }
        other.detach();
        ::kill(reader->processId(), SIGCONT);
        const CliRun stopped = finish(*reader);
        EXPECT_EQ(stopped.exitCode, beforeRun.exitCode) << stopped.err.toStdString();
        EXPECT_EQ(output(c, stopped), before);

        const CliRun afterRun = cli(c.args);
        EXPECT_NE(output(c, afterRun), before) << "the change does not show in the output";
    }
}

} // namespace
