// Hostile texts (support/HostileTexts.h) stored where a fund's data puts them, through every CSV,
// JSON and XLSX the command line writes, each file read back by a real parser: Python's csv and
// json, openpyxl. Every file parses; CSV and JSON give each text back (a formula-like CSV text
// behind an apostrophe), XLSX as a text cell with what XML cannot hold as spaces; numbers stay
// numbers, a negative amount included.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include "core/Money.h"
#include "data/ContractRegister.h"
#include "data/Schema.h"
#include "fb/Fb.h"
#include "fixtures/LoanDb.h"
#include "support/CliProcess.h"
#include "support/HostileTexts.h"

using core::Money;
using testsupport::CliResult;
using testsupport::HostileText;
using testsupport::hostileTexts;

namespace {

// A reporting database with 2012 and 2013 imported: a contract per hostile text, that text its
// client's name, in both registers, active at both ends, with an error reason; a capital
// component of -1000 in 2013. The texts of "Dane Funduszu" are set per run (setFundTexts).
class CliHostileText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home_ = new QTemporaryDir;
        QFile ini(home_->filePath(QStringLiteral("TR.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Settings]\nHost=\nPath_ksu=%1\nPath=%2\nuser=SYSDBA\n")
                      .arg(ksu(), home_->filePath(QStringLiteral("tarvo.fdb")))
                      .toUtf8());
        ini.close();
        fixtures::createLoanAccountingDatabase(home_->filePath(QStringLiteral("tarvo.fdb")));
        data::createReportingDatabase(params());
        fb::Database db;
        db.attach(params());
        fb::Transaction tr(db);
        tr.start();
        const auto run = [&](const QString& sql) { fb::Query(tr, sql).execute(); };
        for (int id : {1, 2}) {
            const int year = 2011 + id;
            run(QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (%1,'%2-01-01','%2-12-31',1)")
                    .arg(id)
                    .arg(year));
            run(QStringLiteral("insert into DANE_INST (ID_OK,NAZWA,NIP) values (%1,'Fundusz','5261040828')").arg(id));
            run(QStringLiteral("insert into ZASADY (ID_ZAS,ID_OK,FUN_NIE_ZYS) values (%1,%1,'Tak')").arg(id));
            run(QStringLiteral("insert into POZYCZKI (ID_OK,MIKRO_LS,MIKRO_WS) values (%1,1,100)").arg(id));
            run(QStringLiteral("insert into AKT_STR (ID_OK,PA_L,PA_W) values (%1,1,100)").arg(id));
            std::vector<data::RegisterRow> rows;
            for (size_t i = 0; i < hostileTexts().size(); ++i) {
                data::RegisterRow r;
                r.id = qint64(i) + 1;
                r.client = hostileTexts()[i].text;
                r.payout = Money::fromInt(1000);
                r.counts = true;
                r.balance = Money::fromInt(500 + id);
                r.active = true;
                r.arrearsDays = id == 1 ? 0 : 45;
                r.errors = QStringList{QStringLiteral("Brak typu")};
                rows.push_back(r);
            }
            data::storeRegister(tr, id, rows);
        }
        run(QStringLiteral("insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC,NAZWA_R,GRUPA,RODZAJ) "
                           "values (1,2,'Korekta',-1000,11,10,1)"));
        tr.commit();
        // Every text reads back as it was stored (Firebird's UTF8 holds them, NUL and U+FFFF included).
        tr.start();
        const std::vector<data::RegisterRow> stored = data::readRegister(tr, 2);
        ASSERT_EQ(stored.size(), hostileTexts().size());
        for (size_t i = 0; i < stored.size(); ++i)
            EXPECT_EQ(stored[i].client, hostileTexts()[i].text) << hostileTexts()[i].name;
        tr.commit();
        db.detach();
    }
    static void TearDownTestSuite()
    {
        delete home_;
        home_ = nullptr;
    }

    static fb::ConnectParams params()
    {
        fb::ConnectParams p;
        p.path = ksu();
        p.user = QStringLiteral("SYSDBA");
        return p;
    }
    static QString ksu() { return home_->filePath(QStringLiteral("ksu.fdb")); }
    static QString path(const QString& name) { return home_->filePath(name); }
    static CliResult cli(const QStringList& args) { return testsupport::runCli(home_->path(), args); }

    // Standard output of a command saved as a file for the reader (as a user's redirection would).
    static QString saved(const CliResult& r, const QString& name)
    {
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(r.out.toUtf8());
        return f.fileName();
    }

    // Text columns of "Dane Funduszu" that take every hostile text whole, with their window fields.
    static inline const std::pair<const char*, const char*> kFundColumns[] = {
        {"NAZWA", "e_nazwa_inst"}, {"ADRES", "e_adres_inst"}, {"MIASTO", "e_miasto_inst"}, {"KOD_POCZTA", "e_kod_inst"},
        {"TELEFON", "e_tel_inst"}, {"FAX", "e_fax_inst"},     {"EMAIL", "e_mail_inst"}};

    // The fund's texts in 2013, from `first` on, one per column; the NIP (which the check quotes) the first.
    static void setFundTexts(size_t first)
    {
        fb::Database db;
        db.attach(params());
        fb::Transaction tr(db);
        tr.start();
        QStringList sets{QStringLiteral("NIP=:d0")};
        for (const auto& [column, field] : kFundColumns)
            sets << QStringLiteral("%1=:d%2").arg(QLatin1String(column)).arg(sets.size());
        fb::Query q(tr, QStringLiteral("update DANE_INST set %1 where ID_OK=2").arg(sets.join(QStringLiteral(", "))));
        const auto& texts = hostileTexts();
        q.bindText(0, texts[first].text.left(30));
        for (size_t c = 0; c < std::size(kFundColumns); ++c)
            q.bindText(int(c) + 1, texts[(first + c) % texts.size()].text);
        q.execute();
        tr.commit();
        db.detach();
    }

    static inline QTemporaryDir* home_ = nullptr;
};

// The register's lists (contracts, errors) in CSV, JSON and XLSX, and the movement in JSON: the
// client's name of every contract.
TEST_F(CliHostileText, ClientNamesThroughTheRegisterAndTheMovement)
{
    std::vector<std::pair<QString, QString>> files;
    for (const char* command : {"contracts", "errors"})
        for (const char* form : {"csv", "json", "xlsx"}) {
            const QString kind = QString::fromLatin1(form);
            const QString file = path(QStringLiteral("%1.%2").arg(QLatin1String(command), kind));
            const CliResult r = cli({QString::fromLatin1(command), "01/2013", "12/2013", "-o", file});
            ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
            files.emplace_back(kind, file);
        }
    const QJsonObject contracts = testsupport::readBackWithPython({files[0], files[1], files[2]});
    const QJsonObject errors = testsupport::readBackWithPython({files[3], files[4], files[5]});
    const QJsonObject movement = testsupport::readBackWithPython(
        {{QStringLiteral("json"),
          saved(cli({"movement", "01/2012", "12/2012", "01/2013", "12/2013", "--format", "json"}), "ruch.json")}});

    const std::vector<HostileText>& texts = hostileTexts();
    for (const auto& [what, read, column, key] :
         {std::tuple{"contracts", contracts, 1, "klient"}, std::tuple{"errors", errors, 2, "klient"}}) {
        SCOPED_TRACE(what);
        const QJsonArray csv = read.value("csv").toArray();
        const QJsonArray json = read.value("json").toArray();
        const QJsonArray xlsx = read.value("xlsx").toArray();
        ASSERT_EQ(csv.size(), qsizetype(texts.size()) + 1);
        ASSERT_EQ(json.size(), qsizetype(texts.size()));
        ASSERT_EQ(xlsx.size(), qsizetype(texts.size()) + 1);
        for (size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(texts[i].name);
            const qsizetype row = qsizetype(i) + 1;
            EXPECT_EQ(csv[row].toArray()[column].toString(), texts[i].csv);
            EXPECT_EQ(json[row - 1].toObject().value(QLatin1String(key)).toString(), texts[i].text);
            EXPECT_EQ(xlsx[row].toArray()[column].toString(), texts[i].xlsx);
        }
    }
    // The payout is a number in every form.
    EXPECT_EQ(contracts.value("csv").toArray()[1].toArray()[2].toString(), QStringLiteral("1000.00"));
    EXPECT_EQ(contracts.value("xlsx").toArray()[1].toArray()[2].toString(), QStringLiteral("n:1000"));

    QStringList clients;
    for (const QJsonValue& cell : movement.value("json").toObject().value("komorki").toArray())
        for (const QJsonValue& c : cell.toObject().value("umowy").toArray())
            clients << c.toObject().value("klient").toString();
    QStringList expected;
    for (const HostileText& t : texts)
        expected << t.text;
    EXPECT_EQ(clients, expected);
}

// show (JSON, CSV) and check (JSON) on the fund's texts, a few at a time.
TEST_F(CliHostileText, FundTextsThroughShowAndCheck)
{
    const auto& texts = hostileTexts();
    for (size_t first = 0; first < texts.size(); first += std::size(kFundColumns)) {
        setFundTexts(first);
        const QJsonObject read = testsupport::readBackWithPython(
            {{QStringLiteral("json"), saved(cli({"show", "01/2013", "12/2013", "--format", "json"}), "show.json")},
             {QStringLiteral("csv"), saved(cli({"show", "01/2013", "12/2013", "--format", "csv"}), "show.csv")}});
        const QJsonObject json = read.value("json").toObject();
        QHash<QString, QString> csv;
        for (const QJsonValue& row : read.value("csv").toArray())
            csv.insert(row.toArray()[0].toString(), row.toArray()[2].toString());
        for (size_t c = 0; c < std::size(kFundColumns); ++c) {
            const HostileText& t = texts[(first + c) % texts.size()];
            SCOPED_TRACE(t.name);
            const QString field = QString::fromLatin1(kFundColumns[c].second);
            EXPECT_EQ(json.value(field).toString(), t.text);
            EXPECT_EQ(csv.value(field), t.csv);
        }

        const CliResult check = cli({"check", "01/2013", "12/2013", "--format", "json"});
        ASSERT_EQ(check.exitCode, 4) << check.err.toStdString();
        QFile f(path(QStringLiteral("check.json")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(check.out.toUtf8());
        f.close();
        const QJsonArray findings =
            testsupport::readBackWithPython({{QStringLiteral("json"), f.fileName()}}).value("json").toArray();
        const QString nip = QStringLiteral("„") + texts[first].text.left(30).trimmed();
        bool quoted = false;
        for (const QJsonValue& v : findings)
            quoted = quoted || v.toObject().value("tekst").toString().contains(nip);
        EXPECT_TRUE(quoted) << texts[first].name << "\n" << check.out.toStdString();
    }
}

// history in CSV and JSON: dates and numbers, the negative capital a number.
TEST_F(CliHostileText, HistoryNumbersStayNumbers)
{
    const QJsonObject read = testsupport::readBackWithPython(
        {{QStringLiteral("csv"), saved(cli({"history", "--format", "csv"}), "historia.csv")},
         {QStringLiteral("json"), saved(cli({"history", "--format", "json"}), "historia.json")}});
    const QJsonArray csv = read.value("csv").toArray();
    ASSERT_EQ(csv.size(), 3);
    const qsizetype capital = csv[0].toArray().toVariantList().indexOf(QStringLiteral("kapital"));
    ASSERT_GE(capital, 0);
    EXPECT_EQ(csv[2].toArray()[capital].toString(), QStringLiteral("-1000.00"));
    EXPECT_EQ(read.value("json").toArray()[1].toObject().value("kapital").toDouble(), -1000.0);
}

} // namespace
