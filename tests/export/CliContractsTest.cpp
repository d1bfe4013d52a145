// tarvors-cli contracts and errors as processes, on a period imported by tarvors-cli import: the
// contracts behind figures against the figures `show` prints and the register's own answer, the
// error rows, CSV and XLSX files read back (openpyxl), and the refusals.
#include <gtest/gtest.h>

#include "support/CliProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "core/Money.h"
#include "data/ContractRegister.h"
#include "data/Periods.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"

using core::Money;

namespace {

using testsupport::CliResult;

class CliContracts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home_ = new QTemporaryDir;
        QFile ini(home_->filePath("TR.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\npassword=x\n")
                      .arg(home_->filePath("ksu.fdb"), home_->filePath("tarvo.fdb"))
                      .toUtf8());
        ini.close();
        {
            fixtures::LoanDb loan(home_->filePath(QStringLiteral("tarvo.fdb")));
            loan.beginBulk();
            for (int i = 0; i < 24; ++i) {
                fixtures::ContractSpec c;
                c.size = std::vector<std::optional<int>>{1, 2, 5, 0}[i % 4];
                c.gender = i % 5 == 2 ? std::optional<int>() : std::optional<int>(1 + i % 2);
                c.purpose = i % 6 == 5 ? std::optional<QString>() : QStringLiteral("00%1").arg(1 + i % 3);
                c.firmName = i == 3 ? QStringLiteral("Piekarnia \"Ząbek\", s.c.") : QString();
                c.amount = Money::fromInt(5000 + i * 9000) + Money::fromRaw(i * 1100);
                c.payoutDate = i % 3 == 0 ? QDate(2012, 6, 1) : QDate(2013, 2, 1).addDays(i);
                if (i % 4 == 1)
                    c.arrears = {{{2013, 1, 1}, std::vector<int>{10, 45, 120}[i % 3]}};
                if (i == 7)
                    c.rozliczony = QStringLiteral("4");
                loan.addContract(c);
            }
            loan.endBulk();
        }
        ASSERT_EQ(run({"init"}).exitCode, 0);
        const CliResult imported = run({"import", "01/2013", "06/2013"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete home_;
        home_ = nullptr;
    }

    static CliResult run(const QStringList& args) { return testsupport::runCli(home_->path(), args); }

    // The register as the program stored it, read here.
    static std::vector<data::RegisterRow> storedRegister()
    {
        fb::ConnectParams p;
        p.path = home_->filePath("ksu.fdb");
        p.user = QStringLiteral("SYSDBA");
        fb::Database db;
        db.attach(p);
        std::vector<data::RegisterRow> rows;
        {
            fb::Transaction tr(db);
            const auto id = data::findPeriod(tr, core::Period::ofDays({2013, 1, 1}, {2013, 6, 30}));
            rows = data::readRegister(tr, id.value_or(-1));
        }
        db.detach();
        return rows;
    }

    static QString path(const char* name) { return home_->filePath(QString::fromLatin1(name)); }
    static QTemporaryDir* home_;
};
QTemporaryDir* CliContracts::home_ = nullptr;

// Fields of every kind: a category's count and value, a block sum, a new-loan-only count, each row
// of tab 5.
const char* const kFields[] = {"Jvl_mik",    "Jvw_mik",     "Jvl_in",       "Jvw_ek",         "Jvl_r",
                               "Jvw_r",      "Jvl_obr",     "w_han",        "Jvl_10_30",      "l_kob",
                               "sw_plec",    "Jvl_poz_akt", "Jvw_poz_akt",  "Jvl_splac_term", "Jvw_po_31_180",
                               "Jvl_po_180", "Jvw_pw",      "Jvl_poz_strac"};

TEST_F(CliContracts, ContractsBehindEachFigureAddUpToWhatShowPrints)
{
    const CliResult show = run({"show", "01/2013", "06/2013", "--format", "json"});
    ASSERT_EQ(show.exitCode, 0) << show.err.toStdString();
    const QJsonObject figures = QJsonDocument::fromJson(show.out.toUtf8()).object();
    const std::vector<data::RegisterRow> reg = storedRegister();
    ASSERT_FALSE(reg.empty());
    int nonEmpty = 0;
    for (const char* f : kFields) {
        SCOPED_TRACE(f);
        const QString field = QString::fromLatin1(f);
        const CliResult r = run({"contracts", "01/2013", "06/2013", "--field", field, "--format", "json"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonArray list = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QStringList ids;
        Money sum;
        for (const QJsonValue& v : list) {
            const QJsonObject o = v.toObject();
            ASSERT_TRUE(o.contains("klient") && o.contains("typ") && o.contains("aktywne_stracone"));
            ids << QString::number(o.value("idumowy").toInteger());
            sum += *Money::parse(QString::number(o.value("kwota").toDouble(), 'f', 2));
        }
        QStringList expected;
        for (const data::BehindRow& b : data::contractsBehind(reg, field))
            expected << QString::number(b.contract->id);
        EXPECT_EQ(ids, expected);
        const data::RegisterField info = *data::registerField(field);
        const double figure = figures.value(field).toDouble();
        if (info.isCount) {
            EXPECT_EQ(list.size(), qsizetype(figure));
        } else {
            EXPECT_EQ(sum.toPlainString(), Money::fromDouble(figure).toPlainString());
        }
        nonEmpty += list.isEmpty() ? 0 : 1;
    }
    EXPECT_GE(nonEmpty, int(std::size(kFields)) - 2);
}

TEST_F(CliContracts, WholeRegisterAndRefusals)
{
    const CliResult all = run({"contracts", "01/2013", "06/2013"});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_TRUE(all.out.startsWith(QStringLiteral("Id umowy | Klient | Wypłata w okresie |")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("Razem: 24 umowy"))) << all.out.toStdString();

    const CliResult unknown = run({"contracts", "01/2013", "06/2013", "--field", "Jvl_mikro"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("Nieznane pole „Jvl_mikro”"))) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.out.isEmpty());
    EXPECT_EQ(run({"contracts", "01/2013", "06/2013", "--field", "Jvl_wspol_strat"}).exitCode, 2);
    EXPECT_EQ(run({"contracts", "01/2013", "06/2013", "--format", "xlsx"}).exitCode, 2) << "xlsx needs -o";
    EXPECT_EQ(run({"errors", "01/2013", "06/2013", "--format", "pdf"}).exitCode, 2);

    const CliResult never = run({"contracts", "01/2012", "06/2012"});
    EXPECT_EQ(never.exitCode, 1);
    EXPECT_TRUE(never.err.contains(QStringLiteral("nie został jeszcze zaimportowany"))) << never.err.toStdString();
    EXPECT_EQ(run({"errors", "13/2013", "06/2013"}).exitCode, 2);
}

TEST_F(CliContracts, ErrorRowsInEveryForm)
{
    const std::vector<data::RegisterRow> reg = storedRegister();
    const std::vector<data::RegisterError> errors = data::registerErrors(reg);
    ASSERT_FALSE(errors.empty());

    const CliResult csv = run({"errors", "01/2013", "06/2013", "--format", "csv"});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    QStringList lines = csv.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(errors.size()) + 1);
    EXPECT_EQ(lines[0], QStringLiteral("Lp,Id umowy,Nazwa,Kwota pożyczki,Oś,Błąd"));
    const data::RegisterError& first = errors.front();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1,%1,").arg(first.contract->id))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QLatin1Char(',') + first.text)) << lines[1].toStdString();

    const CliResult json = run({"errors", "01/2013", "06/2013", "--format", "json"});
    ASSERT_EQ(json.exitCode, 0);
    const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(list.size(), qsizetype(errors.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].toObject().value("idumowy").toInteger(), errors[size_t(i)].contract->id);
        EXPECT_EQ(list[i].toObject().value("blad").toString(), errors[size_t(i)].text);
    }
    const CliResult text = run({"errors", "01/2013", "06/2013"});
    EXPECT_TRUE(text.out.contains(QStringLiteral("Błędów: %1").arg(errors.size()))) << text.out.toStdString();
}

// The files as a spreadsheet program reads them: the CSV's quoting, the XLSX's number cells with
// two decimals (read by openpyxl).
TEST_F(CliContracts, CsvAndXlsxFilesReadBack)
{
    const CliResult csv = run({"contracts", "01/2013", "06/2013", "--field", "Jvw_mik", "-o", path("mik.csv")});
    ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    QFile f(path("mik.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Id umowy,Klient,Kwota (Jvw_mik),Nowa pożyczka,")));
    EXPECT_TRUE(csv.err.contains(QStringLiteral("Zapisano"))) << csv.err.toStdString();

    const CliResult all = run({"contracts", "01/2013", "06/2013", "-o", path("rejestr.csv")});
    ASSERT_EQ(all.exitCode, 0);
    QFile allFile(path("rejestr.csv"));
    ASSERT_TRUE(allFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(allFile.readAll()).contains(QStringLiteral(",\"Piekarnia \"\"Ząbek\"\", s.c.\",")));

    const CliResult xlsx = run({"contracts", "01/2013", "06/2013", "--field", "Jvw_poz_akt", "-o", path("akt.xlsx")});
    ASSERT_EQ(xlsx.exitCode, 0) << xlsx.err.toStdString();
    const char* script =
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(ws.title)\n"
        "for row in ws.iter_rows(min_row=1, max_col=3):\n"
        "    print('|'.join('%s:%s:%s' % (type(c.value).__name__, c.value, c.number_format) for c in row))\n";
    QProcess py;
    // Debian's interpreter, which has the python3-openpyxl package.
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path("akt.xlsx")});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const std::vector<data::RegisterRow> reg = storedRegister();
    const std::vector<data::BehindRow> behind = data::contractsBehind(reg, QStringLiteral("Jvw_poz_akt"));
    ASSERT_EQ(rows.size(), qsizetype(behind.size()) + 2);
    EXPECT_EQ(rows[0], QStringLiteral("Jvw_poz_akt"));
    EXPECT_EQ(rows[1], QStringLiteral("str:Id umowy:General|str:Klient:General|str:Kwota (Jvw_poz_akt):General"));
    for (size_t i = 0; i < behind.size(); ++i) {
        const QStringList cells = rows[qsizetype(i) + 2].split(u'|');
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[0], QStringLiteral("int:%1:General").arg(behind[i].contract->id));
        const QStringList amount = cells[2].split(u':');
        EXPECT_TRUE(amount[0] == QLatin1String("float") || amount[0] == QLatin1String("int")) << cells[2].toStdString();
        EXPECT_EQ(Money::parse(amount[1])->toPlainString(), behind[i].amount.toPlainString());
        EXPECT_EQ(amount[2], QStringLiteral("#,##0.00"));
    }
}

} // namespace
