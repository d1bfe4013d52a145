// tarvors-cli history as a process, on a program folder whose TR.ini names a reporting database
// with six stored periods and a loan-accounting database that does not exist.
#include <gtest/gtest.h>

#include "support/CliProcess.h"
#include "support/NoDisplay.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

#include "data/History.h"
#include "data/Schema.h"
#include "fb/Fb.h"
#include "history/ChartFiles.h"
#include "history/HistoryFixture.h"

namespace {

using testsupport::CliResult;

class CliHistory : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(home->isValid());
        const QString ksu = home->filePath("ksu.fdb");
        QFile ini(home->filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                      .arg(ksu, home->filePath("nie-ma-takiej.fdb"))
                      .toUtf8());
        ini.close();
        fb::ConnectParams p;
        p.path = ksu;
        p.user = QStringLiteral("SYSDBA");
        data::createReportingDatabase(p);
        // The embedded engine locks a file for one process: this one lets go before the command runs.
        fb::Database db;
        db.attach(p);
        historytest::storePeriods(db);
        db.detach();
    }
    static void TearDownTestSuite() { home.reset(); }

    static CliResult cli(const QStringList& args)
    {
        return testsupport::runCli(home->path(), QStringList{"history"} + args);
    }

    static inline std::unique_ptr<QTemporaryDir> home;
};

QStringList allKeys()
{
    QStringList keys{"od", "do"};
    for (const data::HistoryColumn& c : data::historyColumns())
        keys << c.key;
    return keys;
}

// One object per period in date order, every figure under its field name; the numbers as written
// (a JSON reader would take them through double, which cannot hold 9999999999999.99).
TEST_F(CliHistory, JsonListsEveryPeriodWithExactNumbersAndNulls)
{
    const CliResult r = cli({"--format", "json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << r.out.toStdString();
    ASSERT_TRUE(doc.isArray());
    const QJsonArray list = doc.array();
    ASSERT_EQ(list.size(), 6);
    QStringList periods;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        periods << o.value("od").toString() + "/" + o.value("do").toString();
        QStringList keys = o.keys();
        keys.sort();
        QStringList expected = allKeys();
        expected.sort();
        EXPECT_EQ(keys, expected);
    }
    EXPECT_EQ(periods, (QStringList{"2012-07-01/2012-12-31", "2013-01-01/2013-06-30", "2013-01-01/2013-12-31",
                                    "2013-07-01/2013-12-31", "2014-01-01/2014-12-31", "2015-01-01/2015-12-31"}));
    for (const QString& key : allKeys().mid(2))
        EXPECT_TRUE(list[3].toObject().value(key).isNull()) << "period with no rows: " << key.toStdString();

    const QString full = QStringLiteral(R"(  {
    "od": "2013-01-01",
    "do": "2013-06-30",
    "Jvl_r": 7,
    "Jvw_r": 600.29,
    "Jvl_poz_akt": 10,
    "Jvw_poz_akt": 100000.00,
    "Jvl_splac_term": 6,
    "Jvw_splac_term": 60000.00,
    "Jvl_po_31_180": 2,
    "Jvw_po_31_180": 15000.50,
    "Jvl_po_180": 2,
    "Jvw_po_180": 24999.50,
    "Jvl_pw": 1,
    "Jvw_pw": 5000.00,
    "Jvl_poz_strac": 1,
    "Jv_poz_strac": 3000.00,
    "Jvl_wspol_strat": 10.00,
    "Jvw_wspol_strat": 3.00,
    "udzial_zaleglych": 45.00,
    "kapital": 1000300.50
  })");
    EXPECT_TRUE(r.out.contains(full)) << r.out.toStdString();
    for (const char* member : {"\"Jvw_poz_akt\": 9999999999999.99,", "\"Jvw_po_180\": 3333333333333.33,",
                               "\"udzial_zaleglych\": 33.33,", "\"udzial_zaleglych\": 0.12,", "\"Jvl_pw\": null,"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(member))) << member;
    EXPECT_TRUE(r.out.startsWith("[\n  {\n    \"od\": \"2012-07-01\",")) << r.out.toStdString();
}

TEST_F(CliHistory, CsvHasAHeaderAndARowPerPeriod)
{
    const CliResult r = cli({"--format", "csv"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList lines = r.out.split('\n');
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 7) << r.out.toStdString();
    EXPECT_EQ(lines[0], allKeys().join(','));
    EXPECT_EQ(lines[3], "2013-01-01,2013-12-31,4,47000.00" + QString(allKeys().size() - 4, ','));
    EXPECT_EQ(lines[4], "2013-07-01,2013-12-31" + QString(allKeys().size() - 2, ','));
    EXPECT_EQ(lines[5], "2014-01-01,2014-12-31,0,0.00,0,0.00,0,0.00,0,0.00,0,0.00,0,0.00,0,0.00,,,,100.00");
}

// The window's table in the terminal: Polish headings over aligned columns, amounts as the
// window shows them; a period without rows keeps its line, empty.
TEST_F(CliHistory, TextIsAnAlignedPolishTable)
{
    const CliResult r = cli({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList lines = r.out.split('\n');
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 8) << r.out.toStdString();
    for (const char* heading : {"Okres", "Udzielone", "Aktywne", "Terminowe", "31–90 dni", "Ponad 90 dni",
                                "Wypowiedziane", "Stracone", "Wsp. strat", "Kapitał"})
        EXPECT_TRUE(lines[0].contains(QString::fromUtf8(heading))) << heading;
    EXPECT_EQ(lines[1].count(QStringLiteral("liczba")), 7);
    for (const QString& line : lines)
        EXPECT_EQ(line.size(), lines[0].size()) << "not aligned: " << line.toStdString();
    EXPECT_TRUE(lines[3].startsWith(QString::fromUtf8("2013-01-01 – 2013-06-30  "))) << lines[3].toStdString();
    for (const char* cell : {"  600,29  ", "  45,00  ", "  1\u00a0000\u00a0300,50"})
        EXPECT_TRUE(lines[3].contains(QString::fromUtf8(cell))) << cell << "\n" << lines[3].toStdString();
    EXPECT_EQ(lines[5].trimmed(), QString::fromUtf8("2013-07-01 – 2013-12-31"));
}

TEST_F(CliHistory, ChartInTheFormatItsEndingNames)
{
    struct Case {
        const char* file;
        print::ChartFormat format;
    };
    const Case cases[] = {{"wykres.png", print::ChartFormat::Png},
                          {"wykresy/historia.svg", print::ChartFormat::Svg},
                          {"wykres.PDF", print::ChartFormat::Pdf}};
    // The folder of a file named in an option must exist (CliOutputTest); here it does.
    ASSERT_TRUE(QDir().mkpath(home->filePath("wykresy")));
    for (const Case& c : cases) {
        const QString file = home->filePath(c.file);
        const CliResult r = cli({"--format", "csv", "--chart", file});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count('\n'), 7) << "the history is printed too";
        EXPECT_EQ(r.err, "Wykres zapisany w pliku " + file + "\n");
        historytest::expectChartFile(file, c.format,
                                     {"2012-12-31", "2013-12-31\nod 01/2013", "2013-12-31\nod 07/2013"});
    }
}

// Where no display can be reached (cron, a stale ssh environment) the chart is painted all the
// same, in every format.
TEST_F(CliHistory, ChartWithoutADisplay)
{
    const QStringList labels{"2012-12-31", "2013-12-31\nod 01/2013", "2013-12-31\nod 07/2013"};
    int n = 0;
    for (const testsupport::NoDisplay& c : testsupport::noDisplayCases()) {
        for (print::ChartFormat format : {print::ChartFormat::Png, print::ChartFormat::Svg, print::ChartFormat::Pdf}) {
            SCOPED_TRACE(std::string(c.name) + ", " + print::chartSuffix(format).toStdString());
            const QString file = home->filePath(QStringLiteral("bez-ekranu-%1.").arg(++n) + print::chartSuffix(format));
            QProcessEnvironment env = testsupport::environmentOf(c);
            env.insert("TARVORS_HOME", home->path());
            const testsupport::ProgramRun r = testsupport::runProgram(
                QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli"), {"history", "--chart", file}, env);
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_EQ(r.err, "Wykres zapisany w pliku " + file + "\n");
            historytest::expectChartFile(file, format, labels);
        }
    }
}

TEST_F(CliHistory, WrongOptionsAndFailuresEndWithTheirCodes)
{
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    const std::vector<Case> cases{
        {{"--chart", home->filePath("wykres.jpg")}, 2, "musi mieć rozszerzenie .png, .svg albo .pdf"},
        {{"--chart", home->filePath("wykres")}, 2, "musi mieć rozszerzenie"},
        {{"--format", "xml"}, 2, "nieznany format „xml”"},
        {{"01/2013"}, 2, "polecenie nie przyjmuje argumentów: 01/2013"},
        {{"--chart", "/proc/nie-ma/wykres.png"}, 1, "tarvors-cli history: Nie można"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(r.out, "") << "nothing printed as if it had gone well";
    }
    EXPECT_FALSE(QFile::exists(home->filePath("wykres.jpg")));
    EXPECT_FALSE(QFile::exists(home->filePath("wykres")));

    const CliResult help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--chart PLIK")) << help.out.toStdString();
}

TEST(CliHistoryWithoutDatabase, ReportingDatabaseMissingFails)
{
    QTemporaryDir home;
    QFile ini(home.filePath("TR.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nuser=SYSDBA\n").arg(home.filePath("brak.fdb")).toUtf8());
    ini.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVORS_HOME", home.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVORS_BINARY_DIR "/src/cli/tarvors-cli"), {"history", "--chart", home.filePath("w.png")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(home.filePath("brak.fdb")));
    EXPECT_FALSE(QFile::exists(home.filePath("w.png")));
}

} // namespace
