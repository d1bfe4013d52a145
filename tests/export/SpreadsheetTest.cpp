// The CSV text of a table: header, quoting, numbers; the XLSX bytes a zip with the sheet; both
// files written all or nothing.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "export/ContractTables.h"
#include "export/Spreadsheet.h"
#include "support/HostileTexts.h"

using core::Money;
using spreadsheet::Cell;

namespace {

struct AmountCase {
    qint64 raw;
    const char* csv;
};

class CsvAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(CsvAmount, TwoDecimalsWithADotWhateverTheLocale)
{
    spreadsheet::Table t{QStringLiteral("x"), {QStringLiteral("kwota")}, {{Cell::of(Money::fromRaw(GetParam().raw))}}};
    EXPECT_EQ(spreadsheet::csvBytes(t), QByteArray("kwota\n") + GetParam().csv + "\n");
}

INSTANTIATE_TEST_SUITE_P(Amounts, CsvAmount,
                         ::testing::Values(AmountCase{0, "0.00"}, AmountCase{12345670000, "1234567.00"},
                                           AmountCase{15000, "1.50"}, AmountCase{-5000, "-0.50"},
                                           AmountCase{12345, "1.23"}, AmountCase{12355, "1.24"},
                                           AmountCase{-123456789, "-12345.68"}));

TEST(Csv, HeaderQuotingIntegersAndEmptyCells)
{
    spreadsheet::Table t{QStringLiteral("Rejestr"),
                         {QStringLiteral("Id umowy"), QStringLiteral("Klient, nazwa"), QStringLiteral("Dni")},
                         {{Cell::of(qint64(7)), Cell::of(QStringLiteral("Piekarnia \"Ząbek\"")), Cell::empty()},
                          {Cell::of(8), Cell::of(QStringLiteral("dwie\nlinie")), Cell::of(120)}}};
    EXPECT_EQ(
        QString::fromUtf8(spreadsheet::csvBytes(t)),
        QStringLiteral("Id umowy,\"Klient, nazwa\",Dni\n7,\"Piekarnia \"\"Ząbek\"\"\",\n8,\"dwie\nlinie\",120\n"));
}

TEST(Files, WrittenByTheNameOrNotAtAll)
{
    QTemporaryDir dir;
    spreadsheet::Table t{QStringLiteral("Arkusz: [1]/2"), {QStringLiteral("a")}, {{Cell::of(1)}}};
    const QString xlsx = dir.filePath(QStringLiteral("a.XLSX"));
    ASSERT_EQ(spreadsheet::formatOfPath(xlsx), spreadsheet::Format::Xlsx);
    spreadsheet::write(xlsx, t, spreadsheet::formatOfPath(xlsx));
    QFile f(xlsx);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("PK")) << "a zip package";
    EXPECT_TRUE(bytes.contains("xl/worksheets/sheet1.xml"));

    // A folder that cannot be made: an error for the user, no file.
    QFile blocker(dir.filePath(QStringLiteral("plik")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString bad = dir.filePath(QStringLiteral("plik/b.csv"));
    EXPECT_THROW(spreadsheet::write(bad, t, spreadsheet::Format::Csv), std::runtime_error);
    EXPECT_FALSE(QFile::exists(bad));
}

// Under a locale with a decimal comma (the program's own) the file's numbers keep the point.
TEST(Xlsx, NumbersKeepThePointUnderAPolishLocale)
{
    ASSERT_NE(std::setlocale(LC_ALL, "pl_PL.UTF-8"), nullptr) << "scripts/setup generates the locale";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("k.xlsx"));
    spreadsheet::write(path, {QStringLiteral("k"), {QStringLiteral("kwota")}, {{Cell::of(Money::fromRaw(12345000))}}},
                       spreadsheet::Format::Xlsx);
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5") << "the locale is given back";
    std::setlocale(LC_ALL, "C");
    QProcess unzip;
    unzip.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml').decode())"),
         path});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    const QByteArray xml = unzip.readAllStandardOutput();
    EXPECT_TRUE(xml.contains("<v>1234.5</v>")) << xml.toStdString();
}

// Texts a client's name or a fund's field may hold, through the CSV, XLSX and JSON writers, each
// file read back by a real parser: CSV by Python's csv, XLSX by openpyxl, JSON by Python's json.
// CSV and JSON give every text back whole (a formula-like CSV text behind an apostrophe); XLSX
// has the characters XML cannot hold as spaces, and every text as a text cell.
TEST(HostileTexts, EveryWriterGivesThemBackAsTextThatParses)
{
    QTemporaryDir dir;
    spreadsheet::KeyedTable t;
    t.table.title = QStringLiteral("Teksty");
    t.table.header = {QStringLiteral("Lp"), QStringLiteral("Tekst"), QStringLiteral("Kwota")};
    t.keys = {QStringLiteral("lp"), QStringLiteral("tekst"), QStringLiteral("kwota")};
    const std::vector<testsupport::HostileText>& texts = testsupport::hostileTexts();
    for (size_t i = 0; i < texts.size(); ++i)
        t.table.rows.push_back({Cell::of(qint64(i)), Cell::of(texts[i].text), Cell::of(Money::fromRaw(-123400))});
    const QString csv = dir.filePath(QStringLiteral("t.csv"));
    const QString xlsx = dir.filePath(QStringLiteral("t.xlsx"));
    const QString json = dir.filePath(QStringLiteral("t.json"));
    spreadsheet::write(csv, t.table, spreadsheet::Format::Csv);
    spreadsheet::write(xlsx, t.table, spreadsheet::Format::Xlsx);
    QFile jf(json);
    ASSERT_TRUE(jf.open(QIODevice::WriteOnly));
    jf.write(spreadsheet::jsonBytes(t));
    jf.close();

    const QJsonObject read = testsupport::readBackWithPython(
        {{QStringLiteral("csv"), csv}, {QStringLiteral("xlsx"), xlsx}, {QStringLiteral("json"), json}});
    const QJsonArray csvRows = read.value("csv").toArray();
    const QJsonArray xlsxRows = read.value("xlsx").toArray();
    const QJsonArray jsonRows = read.value("json").toArray();
    ASSERT_EQ(csvRows.size(), qsizetype(texts.size()) + 1) << "a line per row, whatever line breaks the texts hold";
    ASSERT_EQ(xlsxRows.size(), qsizetype(texts.size()) + 1);
    ASSERT_EQ(jsonRows.size(), qsizetype(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].name);
        const QString& text = texts[i].text;
        const QJsonArray c = csvRows[qsizetype(i) + 1].toArray();
        ASSERT_EQ(c.size(), 3);
        EXPECT_EQ(c[1].toString(), texts[i].csv);
        EXPECT_EQ(c[2].toString(), QStringLiteral("-12.34")) << "a negative amount stays a number";
        const QJsonArray x = xlsxRows[qsizetype(i) + 1].toArray();
        ASSERT_EQ(x.size(), 3);
        EXPECT_EQ(x[1].toString(), texts[i].xlsx);
        EXPECT_EQ(x[2].toString(), QStringLiteral("n:-12.34"));
        const QJsonObject j = jsonRows[qsizetype(i)].toObject();
        EXPECT_EQ(j.value("tekst").toString(), text);
        EXPECT_EQ(j.value("kwota").toDouble(), -12.34);
    }
}

} // namespace
