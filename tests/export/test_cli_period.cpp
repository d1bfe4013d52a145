// tarvors-cli show, export-xml and print, run as a separate process on a program folder of their
// own (TR.ini, a reporting database with one imported period, a loan-accounting database).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"

namespace {

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class CliPeriod : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const QString ksu = home.filePath("ksu.fdb");
        const QString tarvo = home.filePath("tarvo.fdb");
        QFile ini(home.filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                      .arg(ksu, tarvo)
                      .toUtf8());
        ini.close();

        fixtures::createLoanAccountingDatabase(tarvo);
        fb::ConnectParams p;
        p.path = ksu;
        p.user = QStringLiteral("SYSDBA");
        data::createReportingDatabase(p);
        // The embedded engine locks a file for one process: this one lets go before the command runs.
        fb::Database db;
        db.attach(p);
        for (const char* sql : {
                 "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2013-01-01','2013-12-31',1)",
                 "insert into DANE_INST (ID_OK,NAZWA,FORMA) values (1,'Fundacja Łódzka','Fundacja')",
                 "insert into POZYCZKI (ID_OK,MIKRO_LS,MIKRO_WS,MALE_LS,EKO_LS) values (1,2,1000.5,3,2)",
                 "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,0,'Wzrost & spadek',100)",
                 "insert into DANE_KAP (ID_OK,ZRODLO,NAZWA,KWOTA) values (1,1,'Bank',5000)",
                 "insert into SLOWNIKI values ('Kapitał',10,0,0)",
                 "insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ,SZCZEGOLY) "
                 "values (1,1,'Dotacja',300.5,11,10,1,'')",
             })
            db.executeImmediate(QString::fromUtf8(sql));
        db.detach();
    }

    CliResult cli(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVORS_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli"), args);
        CliResult r;
        if (!p.waitForFinished(120000))
            return r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir home;
};

TEST_F(CliPeriod, ShowPrintsEveryFieldOfTheOpenedPeriod)
{
    const CliResult r = cli({"show", "01/2013", "12/2013"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    for (const char* expected : {"e_nazwa_inst: Fundacja Łódzka", "Jvl_mik: 2", "Jvl_r: 7", "Jvl_sred: ",
                                 "Przyr_spad: Wzrost & spadek", "skladnik: Kapitał | Dotacja | 300.5 | ",
                                 "zrodlo: Bank | 5000.00"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Podany okres był już importowany i można go edytować")));
}

TEST_F(CliPeriod, ExportXmlWritesTheFileWhereAsked)
{
    CliResult r = cli({"export-xml", "01/2013", "12/2013"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile standard(home.filePath("Eksport/plik.xml"));
    ASSERT_TRUE(standard.open(QIODevice::ReadOnly));
    const QByteArray bytes = standard.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<sprawozdanie>\r\n"));
    EXPECT_TRUE(bytes.contains("<zmiana_przyczyna>Wzrost &amp; spadek</zmiana_przyczyna>\r\n"));
    EXPECT_TRUE(bytes.contains("<opis>Bank</opis>\r\n<wartosc>5000.00</wartosc>"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("Plik zapisany pomyślnie w ") + home.filePath("Eksport/plik.xml")));

    r = cli({"export-xml", "01/2013", "12/2013", "-o", home.filePath("inne/raport.xml")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile other(home.filePath("inne/raport.xml"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), bytes);
}

TEST_F(CliPeriod, PrintWritesTheSummaryAsPdf)
{
    const CliResult r = cli({"print", "01/2013", "12/2013", "--pdf", home.filePath("druk.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile pdf(home.filePath("druk.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(CliPeriod, FailuresEndWithANonZeroCode)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases{
        {{"show", "01/2014", "12/2014"}, 1, "Podany okres, nie został jeszcze zaimportowany !"},
        {{"export-xml", "05/2013", "04/2013"}, 1, "Błędnie podany okres sprawozdawczy"},
        {{"print", "01/2013", "12/2013"}, 2, "--pdf"},
        {{"show", "13/2013", "12/2013"}, 2, "month"},
    };
    for (const Case& c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.filePath("Eksport/plik.xml")));
}

} // namespace
