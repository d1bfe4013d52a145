// An import either completes or leaves everything as it was: tarvors-cli import killed at points
// of its progress (new period and overwrite), an unwritable report, and a run that ends normally.
// Every reporting table and every file of the program folder is compared with before.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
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

    // `fault`: a file operation made to fail in the Eksport folder (see tests/support/FaultShim.cpp),
    // each failure made written to `faultLog`.
    CliRun import(const QStringList& extra, int killAt = -1, const QString& fault = {}, const QString& faultLog = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVORS_HOME"), home_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (killAt >= 0)
            env.insert(QStringLiteral("TARVORS_FAULT_KILL_AT"), QString::number(killAt));
        if (!fault.isEmpty()) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(TARVORS_FAULT_SHIM_LIB));
            // In the AddressSanitizer tree the shim comes before the sanitizer's runtime, which
            // refuses that unless told; the shim only forwards to what comes after it.
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':'))
                                                           + QStringLiteral("verify_asan_link_order=0"));
            env.insert(QStringLiteral("TARVORS_FAULT_SHIM"), fault);
            env.insert(QStringLiteral("TARVORS_FAULT_SHIM_LOG"), faultLog);
        }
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
    QStringList state() { return rows() + files(); }
    QStringList rows() { return testsupport::databaseRows(ksu_); }
    QStringList files()
    {
        return testsupport::folderEntries(home_.path(), [](const QString& f) {
            return f.endsWith(QLatin1String(".fdb")) || f.endsWith(QLatin1String("TR.ini"));
        });
    }
    // The rows with every time stamp (import times, the lock's time) made the same, to compare
    // two imports of the same data.
    QStringList rowsWithoutTimes()
    {
        static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d(\\.\\d+)?"));
        QStringList out = rows();
        for (QString& r : out)
            r.replace(stamp, QStringLiteral("<czas>"));
        out.sort();
        return out;
    }
    // An older period to carry rules, capital and sources over from.
    void addOlderPeriod()
    {
        sql({"insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2012-01-01','2012-12-31',1)",
             "insert into ZASADY (ID_ZAS,ID_OK,FUN_NIE_ZYS,INNE) values (1,1,'Tak','zasady 2012')",
             "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,0,'wzrost',100)",
             "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,1,'Bank',5000)",
             "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) "
             "values (1,1,'Dotacja',300.5,11,10,1)"});
    }
    QString pdf() const { return home_.filePath(QStringLiteral("Eksport/IMP_2013-01-01_2013-06-30.pdf")); }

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
    folder.addOlderPeriod();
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

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The report file's steps made to fail one by one (a full disk, a failing disk, a folder without
// rights, another file system): what the import says is what is stored. Up to its sync beside its
// place the run stores nothing; the rename, the one step after the commit, leaves the period
// stored without its file, and the message says so and how to write it. Neither a link nor a
// second sync is made after the commit.
TEST(ImportKill, ReportFileFailingAtEachStepIsToldAsStored)
{
    enum Told { NothingStored, StoredWithoutFile, Imported };
    struct Case {
        const char* fault;
        Told told;
    };
    // The period as a clean run stores it, to compare with.
    ProgramFolder reference;
    reference.addOlderPeriod();
    ASSERT_EQ(reference.import({}).exitCode, 0);
    const QStringList imported = reference.rowsWithoutTimes();

    for (const Case& c :
         {Case{"create:EACCES", NothingStored}, Case{"write:ENOSPC", NothingStored}, Case{"fsync:EIO", NothingStored},
          Case{"fdatasync:EIO", Imported}, Case{"link:EACCES", NothingStored}, Case{"link:ENOSPC", NothingStored},
          Case{"rename:EACCES", StoredWithoutFile}, Case{"rename:EXDEV", StoredWithoutFile}}) {
        SCOPED_TRACE(c.fault);
        ProgramFolder folder;
        folder.addOlderPeriod();
        const QStringList rowsBefore = folder.rows();
        const QStringList filesBefore = folder.files();
        const QString log = folder.path() + QStringLiteral("/faults.log");

        const CliRun r = folder.import({}, -1, QString::fromLatin1(c.fault), log);
        const QString err = r.err;
        const QString made = readText(log);
        QFile::remove(log);
        switch (c.told) {
        case NothingStored:
            EXPECT_FALSE(made.isEmpty()) << "the failure was never made";
            EXPECT_EQ(r.exitCode, 1) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("nic nie zapisano"))) << err.toStdString();
            EXPECT_EQ(folder.rows(), rowsBefore);
            EXPECT_EQ(folder.files(), filesBefore);
            break;
        case StoredWithoutFile:
            EXPECT_FALSE(made.isEmpty()) << "the failure was never made";
            EXPECT_EQ(r.exitCode, 5) << err.toStdString();
            EXPECT_FALSE(err.contains(QStringLiteral("nic nie zapisano"))) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("Okres jest zapisany w bazie danych, ale pliku z importem nie "
                                                    "zapisano")))
                << err.toStdString();
            EXPECT_TRUE(err.contains(folder.pdf())) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("tarvors-cli import 01/2013 06/2013 --overwrite")))
                << err.toStdString();
            EXPECT_EQ(folder.rowsWithoutTimes().join('\n').toStdString(), imported.join('\n').toStdString());
            EXPECT_EQ(folder.files(), filesBefore); // no file, no copy left beside it
            // The way the message gives writes it.
            EXPECT_EQ(folder.import({QStringLiteral("--overwrite")}).exitCode, 0);
            EXPECT_TRUE(QFile::exists(folder.pdf()));
            break;
        case Imported:
            EXPECT_TRUE(made.isEmpty()) << made.toStdString();
            EXPECT_EQ(r.exitCode, 0) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("Plik z importem zapisany w"))) << err.toStdString();
            EXPECT_TRUE(QFile::exists(folder.pdf()));
            EXPECT_EQ(folder.rowsWithoutTimes().join('\n').toStdString(), imported.join('\n').toStdString());
            break;
        }
    }
}

// An overwrite whose report file cannot be renamed into place: the new import is stored, the
// older file stays byte for byte, and the message says that the file there is the older import's.
TEST(ImportKill, OverwriteWithoutItsReportFileKeepsTheOlderFileAndSaysWhose)
{
    ProgramFolder folder;
    ASSERT_EQ(folder.import({}).exitCode, 0);
    folder.sql({"update ZASADY set INNE='poprawione ręcznie'"});
    const QStringList filesBefore = folder.files();
    const QString log = folder.path() + QStringLiteral("/faults.log");

    const CliRun r = folder.import({QStringLiteral("--overwrite")}, -1, QStringLiteral("rename:EACCES"), log);
    QFile::remove(log);
    EXPECT_EQ(r.exitCode, 5) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Dane przykryte...ale wystąpiły błędy"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("pochodzi z poprzedniego importu"))) << r.err.toStdString();
    EXPECT_EQ(folder.files(), filesBefore);
    EXPECT_TRUE(folder.rows().filter(QStringLiteral("poprawione ręcznie")).isEmpty()) << "the overwrite was not stored";
}

} // namespace
