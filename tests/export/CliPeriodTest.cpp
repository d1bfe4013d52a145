// tarvors-cli show, export-xml and print, run as a separate process on a program folder of their
// own (TR.ini, a reporting database with one imported period, a loan-accounting database).
#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/NoDisplay.h"
#include "support/Snapshot.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <QDir>

#include <optional>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "core/Catalogue.h"
#include "data/Schema.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"

namespace {

using testsupport::CliResult;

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

    CliResult cli(const QStringList& args) { return testsupport::runCli(home.path(), args); }

    // The command with its Eksport folder on a full disk: a file system of 8 KiB of its own (in a
    // mount namespace of the child, gone when it ends) that holds the files of `before` and so
    // has one page left. What the folder holds afterwards is copied to `after`. Nullopt when
    // this machine cannot make such a file system.
    std::optional<CliResult> cliOnFullDisk(const QStringList& args, const QString& before, const QString& after)
    {
        const QString eksport = home.filePath("Eksport");
        QDir().mkpath(eksport);
        QDir().mkpath(after);
        const QString wrapper = QStringLiteral("E=\"$1\"; B=\"$2\"; A=\"$3\"; shift 3\n"
                                               "mount -t tmpfs -o size=8k tarvors-pelny \"$E\" || exit 97\n"
                                               "cp -p \"$B\"/* \"$E\"/ || exit 98\n"
                                               "echo zamontowano >&2\n"
                                               "\"$@\"; rc=$?\n"
                                               "cp -a \"$E\"/. \"$A\"/\n"
                                               "exit $rc\n");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVORS_HOME", home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("unshare"), QStringList{"--mount", "sh", "-c", wrapper, "sh", eksport, before, after,
                                                       QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli")}
                                               + args);
        if (!p.waitForFinished(120000))
            return CliResult{};
        CliResult r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        if (!r.err.startsWith(QStringLiteral("zamontowano\n")))
            return std::nullopt;
        r.err.remove(0, QStringLiteral("zamontowano\n").size());
        return r;
    }

    QTemporaryDir home;
};

// The text form for reading: the window's labels, numbers as the window shows them in the
// user's locale (here Polish: a comma, grouping in money fields), the capital grids after the tab's fields.
TEST_F(CliPeriod, ShowPrintsEveryFieldOfTheOpenedPeriodUnderItsLabel)
{
    const CliResult r = cli({"show", "01/2013", "12/2013"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n');
    for (const char* expected :
         {"Okres: 2013-01-01 – 2013-12-31", "[Dane Funduszu]",
          "Nazwa instytucji prowadzącej fundusz pożyczkowy: Fundacja Łódzka",
          "Liczba pożyczek, mikro (Według typu przedsiębiorstwa): 2",
          "Wartość pożyczek, mikro (Według typu przedsiębiorstwa): 1000,50",
          "Liczba pożyczek, Suma (Według typu przedsiębiorstwa): 7",
          "Liczba pożyczek, średnie (Według typu przedsiębiorstwa): ",
          "Przyczyna przyrostu lub spadku kapitału: Wzrost & spadek", "Składnik: Kapitał | Dotacja | 300,50 | ",
          "Źródło kapitału: Bank | 5\u00a0000,00", "[Aktywne i stracone pożyczki]"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << r.out.toStdString();
    for (const core::FieldInfo& f : core::fields())
        EXPECT_EQ(r.out.count("\n" + core::fieldLabel(f.name) + ": "), 1) << f.name.toStdString();
    EXPECT_LT(lines.indexOf("[Kapitał pożyczkowy]"),
              lines.indexOf(QString::fromUtf8("Składnik: Kapitał | Dotacja | 300,50 | ")));
    EXPECT_EQ(r.err, "") << "results on stdout, and nothing else to say";
}

// The JSON form for programs: one object, the window's field names, numbers written exactly.
TEST_F(CliPeriod, ShowAsJsonIsOneObjectOfExactNumbers)
{
    const CliResult r = cli({"show", "01/2013", "12/2013", "--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << r.out.toStdString();
    ASSERT_TRUE(doc.isObject());
    const QJsonObject o = doc.object();
    EXPECT_EQ(o.size(), qsizetype(core::fields().size() + 2));
    EXPECT_EQ(o.value("od").toString(), "2013-01-01");
    EXPECT_EQ(o.value("do").toString(), "2013-12-31");
    EXPECT_EQ(o.value("e_nazwa_inst").toString(), QString::fromUtf8("Fundacja Łódzka"));
    EXPECT_TRUE(o.value("Jvl_sred").isNull()) << "an empty field is null";
    // The number texts themselves, as written (a JSON parser would read them through double).
    for (const char* member : {"\"Jvl_mik\": 2,", "\"Jvw_mik\": 1000.50,", "\"Jvl_r\": 7,", "\"Jvw_r\": 1000.50,",
                               "\"Prz_kw\": 100.00,", "\"cb_forma_inst\": \"Fundacja\","})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(member))) << member << "\n" << r.out.toStdString();
    EXPECT_TRUE(r.out.startsWith("{\n  \"od\": \"2013-01-01\",\n  \"do\": \"2013-12-31\",\n  \"e_nazwa_inst\""));
}

// The CSV form: a header, then one row per field: name, label, value (as in JSON).
TEST_F(CliPeriod, ShowAsCsvHasARowPerField)
{
    const CliResult r = cli({"show", "01/2013", "12/2013", "--format", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList rows = r.out.split('\n');
    ASSERT_EQ(rows.takeLast(), "");
    EXPECT_EQ(rows.size(), int(core::fields().size()) + 3);
    EXPECT_EQ(rows[0], QString::fromUtf8("pole,etykieta,wartość"));
    for (const char* expected :
         {"od,Pierwszy dzień okresu,2013-01-01", "Jvl_mik,\"Liczba pożyczek, mikro (Według typu przedsiębiorstwa)\",2",
          "Jvw_mik,\"Wartość pożyczek, mikro (Według typu przedsiębiorstwa)\",1000.50",
          "Jvl_sred,\"Liczba pożyczek, średnie (Według typu przedsiębiorstwa)\",",
          "e_nazwa_inst,Nazwa instytucji prowadzącej fundusz pożyczkowy,Fundacja Łódzka"})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(expected))) << expected << "\n" << r.out.toStdString();
}

// A period imported before is left as it is unless --overwrite says yes: the answer no ends
// with code 3. With --overwrite the outcome is said once, on stderr. (The progress line, only on
// a terminal: CliOutputTest.)
TEST_F(CliPeriod, ImportAnsweredNoEndsWithThreeAndTheOutcomeIsSaidOnce)
{
    CliResult r = cli({"import", "01/2013", "12/2013"});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("  -> Nie\n"))) << r.err.toStdString();

    r = cli({"import", "01/2013", "12/2013", "--overwrite"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.count(QStringLiteral("Plik z importem zapisany w")), 1) << r.err.toStdString();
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

    ASSERT_TRUE(QDir().mkpath(home.filePath("inne")));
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
    EXPECT_EQ(r.out, "") << "the confirmation is a message, on stderr";
    EXPECT_EQ(r.err, QStringLiteral("Zapisano: ") + home.filePath("druk.pdf") + "\n");
    QFile pdf(home.filePath("druk.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

// Where no display can be reached (cron, a stale ssh environment) the commands that paint and
// write run as anywhere else, the PDF in the reports' font.
TEST_F(CliPeriod, PrintAndExportWithoutADisplay)
{
    int n = 0;
    for (const testsupport::NoDisplay& c : testsupport::noDisplayCases()) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = testsupport::environmentOf(c);
        env.insert("TARVORS_HOME", home.path());
        const auto run = [&](const QStringList& args) {
            return testsupport::runProgram(QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli"), args, env);
        };
        const QString pdf = home.filePath(QStringLiteral("druk-%1.pdf").arg(++n));
        testsupport::ProgramRun r = run({"print", "01/2013", "12/2013", "--pdf", pdf});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QProcess fonts;
        fonts.start("pdffonts", {pdf});
        ASSERT_TRUE(fonts.waitForFinished(30000));
        const QString used = QString::fromUtf8(fonts.readAllStandardOutput());
        EXPECT_TRUE(used.contains("LiberationSans")) << used.toStdString();

        const QString xml = home.filePath(QStringLiteral("plik-%1.xml").arg(n));
        r = run({"export-xml", "01/2013", "12/2013", "-o", xml});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile written(xml);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().contains("<opis>Bank</opis>"));

        r = run({"show", "01/2013", "12/2013", "--format", "json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("\"Jvl_mik\": 2")) << r.out.toStdString();
    }
}

// On a full disk the command fails with the reason and the earlier file stays byte for byte;
// nothing is left beside it, and the reporting database is as before (an import stores nothing).
TEST_F(CliPeriod, FullDiskKeepsTheEarlierFileAndFails)
{
    struct Case {
        const char* name;
        QStringList args;
        QString file;
    };
    const std::vector<Case> cases{
        {"export-xml", {"export-xml", "01/2013", "12/2013"}, "plik.xml"},
        {"print", {"print", "01/2013", "12/2013", "--pdf", home.filePath("Eksport/druk.pdf")}, "druk.pdf"},
        {"import", {"import", "01/2013", "06/2013"}, "IMP_2013-01-01_2013-06-30.pdf"},
    };
    fb::ConnectParams ksu;
    ksu.path = home.filePath("ksu.fdb");
    ksu.user = QStringLiteral("SYSDBA");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = home.filePath(QStringLiteral("przed-%1").arg(c.name));
        const QString after = home.filePath(QStringLiteral("po-%1").arg(c.name));
        ASSERT_TRUE(QDir().mkpath(before));
        const QByteArray old(3000, 'o');
        {
            QFile f(before + "/" + c.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        const QStringList tablesBefore = testsupport::databaseRows(ksu);
        const std::optional<CliResult> r = cliOnFullDisk(c.args, before, after);
        if (!r) {
            GTEST_SKIP() << "no file system of its own can be mounted here";
        }

        EXPECT_EQ(r->exitCode, 1) << r->err.toStdString();
        const QString expected = QStringLiteral("tarvors-cli %1: Nie można zapisać pliku %2: ")
                                     .arg(c.args[0], QDir::toNativeSeparators(home.filePath("Eksport/" + c.file)));
        EXPECT_TRUE(r->err.contains(expected)) << r->err.toStdString();
        EXPECT_FALSE(r->err.contains(QStringLiteral("pomyślnie"))) << r->err.toStdString();
        EXPECT_FALSE(r->out.contains(QStringLiteral("Zapisano"))) << r->out.toStdString();
        EXPECT_EQ(QDir(after).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{c.file});
        QFile kept(after + "/" + c.file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_TRUE(kept.readAll() == old) << "the earlier file was changed";
        EXPECT_EQ(testsupport::databaseRows(ksu), tablesBefore);
    }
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
        {{"export-xml", "05/2013", "04/2013"}, 2, "Błędnie podany okres sprawozdawczy (05/2013 – 04/2013): miesiąc OD"},
        {{"show", "06/2013", "01/2013"}, 2, "Błędnie podany okres sprawozdawczy"},
        {{"import", "06/2013", "01/2013"}, 2, "Błędnie podany okres sprawozdawczy"},
        {{"show", "01/1984", "12/1984"}, 2, "rok spoza lat 1985–"},
        {{"print", "01/2013", "12/2013"}, 2, "--pdf"},
        {{"show", "13/2013", "12/2013"}, 2, "miesiąc spoza zakresu"},
        {{"show", "01/2013", "12/2013", "--format", "xml"}, 2, "nieznany format „xml”"},
        {{"show", "01/2013", "12/2013", "--nowa"}, 2, "nowa"},
    };
    for (const Case& c : cases) {
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(home.filePath("Eksport/plik.xml")));
}

} // namespace
