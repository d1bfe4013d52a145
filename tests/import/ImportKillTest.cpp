// An import either completes or leaves everything as it was: tarvors-cli import killed at points
// of its progress (new period and overwrite), an unwritable report, and a run that ends normally.
// Every reporting table and every file of the program folder is compared with before.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"
#include "support/Snapshot.h"

namespace {

using fixtures::ContractSpec;

struct CliRun {
    int exitCode = -1;
    bool killed = false;
    QString err;
};

class ProgramFolder {
public:
    ProgramFolder()
    {
        ksu_.path = home_.filePath(QStringLiteral("ksu.fdb"));
        ksu_.user = QStringLiteral("SYSDBA");
        QFile ini(home_.filePath(QStringLiteral("TR.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                      .arg(ksu_.path, home_.filePath(QStringLiteral("tarvo.fdb")))
                      .toUtf8());
        ini.close();
        data::createReportingDatabase(ksu_);

        fixtures::LoanDb loan(home_.filePath(QStringLiteral("tarvo.fdb")));
        loan.beginBulk();
        for (int i = 0; i < 12; ++i) {
            ContractSpec c;
            c.amount = core::Money::fromInt(5000 + 7000 * i);
            c.payoutDate = QDate(2013, 1 + i % 6, 10);
            c.size = i % 5 == 4 ? std::optional<int>() : std::optional<int>(1 + i % 4); // some "Brak typu"
            c.gender = i % 3 == 0 ? 1 : 2;
            if (i % 4 == 0)
                c.arrears = {{QDate(2013, 3, 1), 45}};
            loan.addContract(c);
        }
        loan.endBulk();
        // A dictionary group, so the carried-over capital has something to hold.
        sql({"insert into SLOWNIKI values ('Kapitał własny',10,0,0)",
             "insert into SLOWNIKI values ('Dotacja',11,10,1)"});
    }

    QString path() const { return home_.path(); }

    void sql(std::initializer_list<const char*> statements)
    {
        fb::Database db;
        db.attach(ksu_);
        for (const char* s : statements)
            db.executeImmediate(QString::fromUtf8(s));
        db.detach();
    }

    CliRun import(const QStringList& extra, int killAt = -1)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVORS_HOME"), home_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (killAt >= 0)
            env.insert(QStringLiteral("TARVORS_FAULT_KILL_AT"), QString::number(killAt));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVORS_CLI_PATH),
                QStringList{QStringLiteral("import"), QStringLiteral("01/2013"), QStringLiteral("06/2013")} + extra);
        CliRun r;
        if (!p.waitForFinished(120000))
            return r;
        r.killed = p.exitStatus() == QProcess::CrashExit;
        r.exitCode = p.exitCode();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Every row of every table of the reporting database, and every file of the folder but the
    // two databases, with a digest of its bytes.
    QStringList state()
    {
        return testsupport::databaseRows(ksu_) + testsupport::folderEntries(home_.path(), [](const QString& f) {
                   return f.endsWith(QLatin1String(".fdb")) || f.endsWith(QLatin1String("TR.ini"));
               });
    }

private:
    QTemporaryDir home_;
    fb::ConnectParams ksu_;
};

// The points of the progress where the run is killed: rules read, active and lost loans, the
// statistics passes, the listings, the error report, the capital carry-over.
const int kKillPoints[] = {10, 13, 40, 46, 62, 66, 70, 75};

TEST(ImportKill, NewPeriodKilledAnywhereLeavesNothing)
{
    ProgramFolder folder;
    // An older period to carry rules, capital and sources over from.
    folder.sql({"insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2012-01-01','2012-12-31',1)",
                "insert into ZASADY (ID_ZAS,ID_OK,FUN_NIE_ZYS,INNE) values (1,1,'Tak','zasady 2012')",
                "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,0,'wzrost',100)",
                "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,1,'Bank',5000)",
                "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) "
                "values (1,1,'Dotacja',300.5,11,10,1)"});
    const QStringList before = folder.state();
    for (int at : kKillPoints) {
        SCOPED_TRACE(at);
        const CliRun r = folder.import({}, at);
        ASSERT_TRUE(r.killed) << r.err.toStdString();
        EXPECT_EQ(folder.state(), before);
    }
    // The same run not killed stores the period; a killed run left nothing in its way.
    const CliRun r = folder.import({});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_NE(folder.state(), before);
}

TEST(ImportKill, OverwriteKilledAnywhereLeavesTheOlderImportWhole)
{
    ProgramFolder folder;
    ASSERT_EQ(folder.import({}).exitCode, 0);
    // Edits made after that import, which a half-done overwrite would lose.
    folder.sql({"update ZASADY set INNE='poprawione ręcznie'", "update POZYCZKI set MIKRO_LS=99"});
    const QStringList before = folder.state();
    for (int at : kKillPoints) {
        SCOPED_TRACE(at);
        const CliRun r = folder.import({QStringLiteral("--overwrite")}, at);
        ASSERT_TRUE(r.killed) << r.err.toStdString();
        EXPECT_EQ(folder.state(), before);
    }
}

TEST(ImportKill, UnwritableReportFailsSayingNothingWasStored)
{
    ProgramFolder folder;
    QFile blocker(folder.path() + QStringLiteral("/Eksport"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("a file where the folder should be");
    blocker.close();
    const QStringList before = folder.state();

    const CliRun r = folder.import({});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("nic nie zapisano"))) << r.err.toStdString();
    EXPECT_EQ(folder.state(), before);
}

} // namespace
