#include <gtest/gtest.h>

#include <QFile>

#include <map>

#include "data/Schema.h"
#include "fb/Fb.h"
#include "support/TempDb.h"

using core::Money;

namespace {

// Columns of every table, in order, with their types as a reader of the catalogue spells them.
// Text columns give their minimum length: the created one may be longer.
struct Column {
    std::string name;
    const char* type; // INTEGER, DATE, TIMESTAMP, DECIMAL(p,s), NUMERIC(p,s), VARCHAR
    int minLength = 0; // for VARCHAR
    int exactLength = 0; // for VARCHAR with a fixed length
};

using Table = std::vector<Column>;

std::map<QString, Table> expectedTables()
{
    std::map<QString, Table> t;
    // clang-format off
    t["OKRES"] = {{"ID_OK", "INTEGER"}, {"ODK", "DATE"}, {"DOK", "DATE"}, {"DATAW", "TIMESTAMP"}, {"WPROWADZIL", "INTEGER"}};
    t["DANE_INST"] = {{"ID_OK", "INTEGER"}, {"NAZWA", "VARCHAR", 100}, {"NIP", "VARCHAR", 15}, {"KRS", "VARCHAR", 30},
        {"ADRES", "VARCHAR", 50}, {"KOD_POCZTA", "VARCHAR", 30}, {"MIASTO", "VARCHAR", 30}, {"TELEFON", "VARCHAR", 30},
        {"FAX", "VARCHAR", 30}, {"EMAIL", "VARCHAR", 30}, {"ROK_ZAL", "DATE"}, {"FORMA", "VARCHAR", 25}, {"DATAW", "TIMESTAMP"}};
    t["KAPITAL_FUND"] = {{"ID_SKL", "INTEGER"}, {"ID_OK", "INTEGER"}, {"SKLADNIK", "VARCHAR", 200, 200},
        {"WARTOSC", "DECIMAL(15,2)"}, {"DATAW", "TIMESTAMP"}, {"WPROWADZIL", "INTEGER"}, {"NAZWA_R", "INTEGER"},
        {"GRUPA", "INTEGER"}, {"RODZAJ", "INTEGER"}, {"SZCZEGOLY", "VARCHAR", 100, 100}};
    t["ZASADY"] = {{"ID_ZAS", "INTEGER"}, {"ID_OK", "INTEGER"}, {"FUN_NIE_ZYS", "VARCHAR", 5}, {"MIN_OPR", "DECIMAL(15,2)"},
        {"PO_ANALIZ", "VARCHAR", 5}, {"MAX_POZ", "DECIMAL(15,2)"}, {"TRUD_SYT", "VARCHAR", 5}, {"POT_EKO", "VARCHAR", 5},
        {"KWAL_PRAC", "VARCHAR", 5}, {"INNE", "VARCHAR", 80}, {"WYM_TECH", "VARCHAR", 15, 15}, {"WYM_EKO", "VARCHAR", 15, 15},
        {"WYM_USL", "VARCHAR", 15, 15}, {"ET_ZAW", "VARCHAR", 15, 15}, {"OKRES_SPL", "INTEGER"}};
    Table poz = {{"ID_OK", "INTEGER"}};
    for (const char* pair : {"MIKRO", "MALE", "SREDNIE", "INNE", "EKO", "OBROT", "INWES", "IO", "RO", "GOR", "PRZET",
                             "DZIAL", "BUD", "HAN", "TRAN", "US", "IN"}) {
        poz.push_back({std::string(pair) + "_LS", "INTEGER"});
        poz.push_back({std::string(pair) + "_WS", "DECIMAL(15,2)"});
    }
    for (const char* band : {"10", "10_30", "30_50", "50_120", "120_300", "300"}) {
        poz.push_back({std::string("JVL_") + band, "INTEGER"});
        poz.push_back({std::string("JVW_") + band, "DECIMAL(15,2)"});
    }
    for (const char* pair : {"S_PRZP", "S_PRZK", "PL_KOB", "PL_MEN", "PL_POZ", "RK_POC", "RK_KOL", "MZ_WIEJ", "MZ_MIEJ"}) {
        poz.push_back({std::string(pair) + "_LS", "INTEGER"});
        poz.push_back({std::string(pair) + "_WS", "DECIMAL(15,2)"});
    }
    poz.push_back({"WPROWADZIL", "INTEGER"});
    t["POZYCZKI"] = poz;
    t["AKT_STR"] = {{"ID_OK", "INTEGER"}, {"PA_L", "INTEGER"}, {"PA_W", "DECIMAL(15,2)"}, {"ST_L", "INTEGER"},
        {"ST_W", "DECIMAL(15,2)"}, {"PO_31_180_L", "INTEGER"}, {"PO_31_180_W", "DECIMAL(15,2)"}, {"PO_180_L", "INTEGER"},
        {"PO_180_W", "DECIMAL(15,2)"}, {"PW_L", "INTEGER"}, {"PW_W", "DECIMAL(15,2)"}, {"PS_L", "INTEGER"},
        {"PS_W", "DECIMAL(15,2)"}, {"WSDO_L", "NUMERIC(15,2)"}, {"WSDO_W", "NUMERIC(15,2)"}};
    t["DANE_KAP"] = {{"ID_OK", "INTEGER"}, {"ID", "INTEGER"}, {"ZRODLO", "INTEGER"}, {"NAZWA", "VARCHAR", 100, 100},
        {"KWOTA", "DECIMAL(15,2)"}, {"DATAW", "TIMESTAMP"}, {"WPROWADZIL", "INTEGER"}};
    t["SLOWNIKI"] = {{"NAZWA", "VARCHAR", 1}, {"KOD", "INTEGER"}, {"GRUPA", "INTEGER"}, {"RODZAJ", "INTEGER"}};
    t["LOGOWANIE"] = {{"WERSJA", "VARCHAR", 11}, {"DATAW", "TIMESTAMP"}};
    t["BLOKADA"] = {{"ID", "INTEGER"}, {"DATAW", "TIMESTAMP"}};
    t["REJESTR_UMOW"] = {{"ID_OK", "INTEGER"}, {"IDUMOWY", "BIGINT"}, {"KLIENT", "VARCHAR", 250, 250},
        {"KWOTA_WYPLATY", "DECIMAL(18,4)"}, {"NOWA", "SMALLINT"}, {"TYP", "VARCHAR", 20, 20},
        {"PRZEZNACZENIE", "VARCHAR", 20, 20}, {"SEKTOR", "VARCHAR", 20, 20}, {"WIELKOSC", "VARCHAR", 20, 20},
        {"STATUS", "VARCHAR", 20, 20}, {"PLEC", "VARCHAR", 20, 20}, {"RODZAJ_KLIENTA", "VARCHAR", 20, 20},
        {"OBSZAR", "VARCHAR", 20, 20}, {"PKD", "VARCHAR", 20, 20}, {"SALDO", "DECIMAL(18,4)"}, {"AKTYWNA", "SMALLINT"},
        {"DNI_ZALEGLOSCI", "INTEGER"}, {"WYPOWIEDZIANA", "SMALLINT"}, {"STRACONA", "SMALLINT"},
        {"BLEDY", "VARCHAR", 200, 200}};
    t["REJESTR_UMOW_OKRESY"] = {{"ID_OK", "INTEGER"}};
    // clang-format on
    return t;
}

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override { data::createReportingSchema(db_.db()); }
    fb::Database& db() { return db_.db(); }
    testsupport::TempDb db_;
};

TEST_F(SchemaTest, TablesColumnsAndTypesAreExactlyTheExpectedOnes)
{
    fb::Transaction tr(db());
    fb::Query q(tr, "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, "
                    "coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$field_precision, 0), "
                    "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$character_length, 0), "
                    "trim(coalesce(cs.rdb$character_set_name, '')) "
                    "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                    "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                    "left join rdb$character_sets cs on cs.rdb$character_set_id = f.rdb$character_set_id "
                    "where coalesce(r.rdb$system_flag, 0) = 0 order by 1, rf.rdb$field_position");
    q.execute();
    std::map<QString, std::vector<std::pair<QString, QString>>> got; // table -> (column, type)
    std::map<QString, int> lengths;
    while (q.next()) {
        const int type = int(q.integer(2));
        const int sub = int(q.integer(3));
        const int precision = int(q.integer(4));
        const int scale = -int(q.integer(5));
        QString spelt;
        switch (type) {
        case 8:
            spelt = sub == 0 ? "INTEGER"
                             : QString(sub == 1 ? "NUMERIC(%1,%2)" : "DECIMAL(%1,%2)").arg(precision).arg(scale);
            break;
        case 16:
            spelt =
                sub == 0 ? "BIGINT" : QString(sub == 1 ? "NUMERIC(%1,%2)" : "DECIMAL(%1,%2)").arg(precision).arg(scale);
            break;
        case 7: spelt = "SMALLINT"; break;
        case 12: spelt = "DATE"; break;
        case 35: spelt = "TIMESTAMP"; break;
        case 37:
            spelt = "VARCHAR";
            EXPECT_EQ(q.text(7), "UTF8") << q.text(0).toStdString() << "." << q.text(1).toStdString();
            break;
        default: spelt = QString("type %1").arg(type);
        }
        got[q.text(0)].emplace_back(q.text(1), spelt);
        lengths[q.text(0) + "." + q.text(1)] = int(q.integer(6));
    }

    const auto expected = expectedTables();
    std::vector<QString> gotNames, expectedNames;
    for (const auto& [name, cols] : got)
        gotNames.push_back(name);
    for (const auto& [name, cols] : expected)
        expectedNames.push_back(name);
    ASSERT_EQ(gotNames, expectedNames);

    for (const auto& [table, cols] : expected) {
        SCOPED_TRACE(table.toStdString());
        const auto& have = got[table];
        ASSERT_EQ(have.size(), cols.size());
        for (size_t i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(have[i].first.toStdString(), cols[i].name) << "position " << i;
            EXPECT_EQ(have[i].second, cols[i].type) << cols[i].name;
            const int len = lengths[table + "." + QString::fromStdString(cols[i].name)];
            if (cols[i].exactLength) {
                EXPECT_EQ(len, cols[i].exactLength) << cols[i].name;
            } else if (cols[i].minLength) {
                EXPECT_GE(len, cols[i].minLength) << cols[i].name;
            }
        }
    }
    EXPECT_EQ(got["POZYCZKI"].size(), 66u); // ID_OK, 32 pairs, WPROWADZIL
}

TEST_F(SchemaTest, SequenceAndTriggerExist)
{
    fb::Transaction tr(db());
    fb::Query q(tr, "select trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type, rdb$trigger_sequence, "
                    "coalesce(rdb$trigger_inactive, 0) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), "DANE_KAP_BI0");
    EXPECT_EQ(q.text(1), "DANE_KAP");
    EXPECT_EQ(q.integer(2), 1); // before insert
    EXPECT_EQ(q.integer(3), 0);
    EXPECT_EQ(q.integer(4), 0); // active
    EXPECT_FALSE(q.next());

    fb::Query g(tr, "select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0");
    g.execute();
    ASSERT_TRUE(g.next());
    EXPECT_EQ(g.text(0), "DKAP_GEN");
    EXPECT_FALSE(g.next());
}

TEST_F(SchemaTest, DaneKapIdComesFromTheSequenceWhateverTheInsertSupplies)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into DANE_KAP (id, nazwa, kwota, id_ok, zrodlo) values (:d0, :d1, :d2, 1, 1)");
    ins.bindInt(0, 500).bindText(1, "a").bindMoney(2, Money::fromInt(1)).execute();
    ins.bindNull(0).bindText(1, "b").execute();
    ins.bindInt(0, 1).bindText(1, "c").execute();
    // The insert of the program lists no id at all.
    fb::Query prog(
        tr, "insert into DANE_KAP (nazwa,kwota,ID_OK,dataw,wprowadzil,zrodlo) values (:d0,:d1,:d2,:d3,:d4,:d5);");
    prog.bindText(0, "d")
        .bindMoney(1, Money::fromInt(2))
        .bindInt(2, 1)
        .bindTimestamp(3, QDateTime::currentDateTime())
        .bindInt(4, 1)
        .bindInt(5, 0)
        .execute();
    fb::Query sel(tr, "select list(nazwa || '=' || id, ',') from (select nazwa, id from dane_kap order by nazwa)");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text(0), "a=1,b=2,c=3,d=4");
}

// A two-decimal amount written to each money column reads back unchanged, as do Polish texts.
TEST_F(SchemaTest, EveryMoneyAndTextColumnRoundTrips)
{
    fb::Transaction tr(db());
    fb::Query cols(tr, "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), f.rdb$field_type, "
                       "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$character_length, 0) "
                       "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                       "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                       "where coalesce(r.rdb$system_flag, 0) = 0 and (f.rdb$field_scale < 0 or f.rdb$field_type = 37)");
    cols.execute();
    struct Target {
        QString table, column;
        bool money;
        int length;
    };
    std::vector<Target> targets;
    while (cols.next())
        targets.push_back({cols.text(0), cols.text(1), cols.integer(3) < 0, int(cols.integer(4))});
    ASSERT_EQ(targets.size(), 82u); // 46 amounts, 36 texts

    const QString polish = QString::fromUtf8("Zażółć gęślą jaźń ŻÓŁW Ąę");
    int n = 0;
    for (const Target& t : targets) {
        SCOPED_TRACE((t.table + "." + t.column).toStdString());
        // Ids with a primary key need a value; the rest stays NULL.
        QString keyCol;
        if (t.table == "OKRES")
            keyCol = "ID_OK";
        if (t.table == "KAPITAL_FUND")
            keyCol = "ID_SKL";
        if (t.table == "ZASADY")
            keyCol = "ID_ZAS";
        if (t.table == "REJESTR_UMOW")
            keyCol = "ID_OK, IDUMOWY";
        const QString sql = keyCol.isEmpty() ? QString("insert into %1 (%2) values (:d0)").arg(t.table, t.column)
                                             : QString("insert into %1 (%2, %3) values (:d0, :d1%4)")
                                                   .arg(t.table, t.column, keyCol, keyCol.contains(',') ? ", :d1" : "");
        fb::Query ins(tr, sql);
        ++n;
        const Money amount = Money::fromRaw((n % 2 ? -1 : 1) * (qint64(1234567) * 100 + n * 100 + 1) % 999999900);
        const QString text = polish.left(std::min<qsizetype>(polish.size(), t.length));
        if (t.money)
            ins.bindMoney(0, amount.roundedTo(2));
        else
            ins.bindText(0, text);
        ins.bindInt(1, n);
        ins.execute();
        fb::Query sel(tr, QString("select %1 from %2").arg(t.column, t.table));
        sel.execute();
        ASSERT_TRUE(sel.next());
        if (t.money) {
            EXPECT_EQ(sel.money(0), amount.roundedTo(2));
        } else {
            EXPECT_EQ(sel.text(0), text);
        }
        fb::Query del(tr, QString("delete from %1").arg(t.table));
        del.execute();
    }
}

TEST_F(SchemaTest, LaterLogowanieRowIsTheLastStart)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into LOGOWANIE (Wersja, dataw) values (:d0, :d1)");
    ins.bindText(0, "Prog 1.16.4").bindTimestamp(1, QDateTime(QDate(2024, 3, 1), QTime(10, 0, 1))).execute();
    ins.bindText(0, "Prog 1.16.3").bindTimestamp(1, QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0))).execute();
    fb::Query def(tr, "insert into LOGOWANIE (Wersja) values (:d0)");
    def.bindText(0, "bez daty");
    fb::Query last(tr, "select * from logowanie where dataw=(select max(dataw) from logowanie);");
    last.execute();
    ASSERT_TRUE(last.next());
    EXPECT_EQ(last.text("WERSJA"), "Prog 1.16.4");
    EXPECT_FALSE(last.next());

    // The default stamps the insert time.
    def.execute();
    last.execute();
    ASSERT_TRUE(last.next());
    EXPECT_EQ(last.text("WERSJA"), "bez daty");
    EXPECT_LE(std::abs(last.timestamp("DATAW").secsTo(QDateTime::currentDateTime())), 60);
}

TEST(CreateReportingDatabase, CreatesAFileThatAFreshConnectionCanUse)
{
    testsupport::TempDir dir;
    fb::ConnectParams p;
    p.user = "SYSDBA";
    p.path = dir.filePath("baza.fdb");
    data::createReportingDatabase(p);
    ASSERT_TRUE(QFile::exists(p.path));

    fb::Database db;
    db.attach(p);
    fb::Transaction tr(db);
    fb::Query q(tr, "select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(0), 12);

    // A second creation over an existing file fails and leaves it alone.
    EXPECT_THROW(data::createReportingDatabase(p), fb::Error);
    EXPECT_TRUE(QFile::exists(p.path));
    tr.rollback();
    db.drop();
}

struct SplitCase {
    const char* name;
    const char* script;
    std::vector<const char*> statements;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsOnTheCurrentTerminator)
{
    QStringList want;
    for (const char* s : GetParam().statements)
        want << s;
    EXPECT_EQ(data::splitSqlScript(GetParam().script), want);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Scripts, SplitTest, ::testing::Values(
    SplitCase{"plain", "create table a (x int);\n\ncreate table b (y int);\n", {"create table a (x int)", "create table b (y int)"}},
    SplitCase{"multiLine", "create table a (\n  x int\n);", {"create table a (\n  x int\n)"}},
    SplitCase{"comments", "-- first\ncreate sequence g;\n-- end\n", {"create sequence g"}},
    SplitCase{"setTerm", "SET TERM ^ ;\ncreate trigger t for a before insert as\nbegin\n  new.x = 1;\nend^\nSET TERM ; ^\ncreate sequence g;",
              {"create trigger t for a before insert as\nbegin\n  new.x = 1;\nend", "create sequence g"}},
    SplitCase{"setTermJoined", "set term ^;\nexecute block as begin end^\nset term ;^\nselect 1 from rdb$database;",
              {"execute block as begin end", "select 1 from rdb$database"}},
    SplitCase{"noTerminatorAtEnd", "create sequence g", {"create sequence g"}}
), [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(SchemaScript, SplitsIntoTheExpectedStatements)
{
    const QStringList s = data::splitSqlScript(data::reportingSchemaScript());
    EXPECT_EQ(s.size(), 15);
    EXPECT_TRUE(s.filter("CREATE TRIGGER DANE_KAP_BI0").size() == 1);
    EXPECT_EQ(s.filter("REJESTR_UMOW").size(), 3) << "the register's table, its index and the list of stored registers";
}

} // namespace
