#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include "fb/Fb.h"
#include "support/TempDb.h"

using core::Money;
using testsupport::TempDb;

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.emplace();
        db().executeImmediate(
            "create table t (id integer, i64 bigint, sm smallint, d double precision, n numeric(15,2), "
            "n4 numeric(18,4), w numeric(9,2), v varchar(100), c char(10), none_v varchar(30) character set none, "
            "dt date, ts timestamp, bl blob sub_type text)");
    }
    fb::Database& db() { return db_->db(); }

    std::optional<TempDb> db_;
};

// One value bound into one column, read back through every reader that applies.
struct BindCase {
    const char* name;
    const char* column;
    fb::Value value;
    const char* text;
    qint64 integer;
    qint64 moneyRaw;
};

class BindRoundTrip : public QueryTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BindRoundTrip, ValueComesBackUnchanged)
{
    const BindCase& c = GetParam();
    fb::Transaction tr(db());
    fb::Query ins(tr, QString("insert into t (id, %1) values (1, :d0)").arg(c.column));
    ins.bind(0, c.value).execute();
    fb::Query sel(tr, QString("select %1 from t where id = :d0").arg(c.column));
    sel.bindInt(0, 1).execute();
    ASSERT_TRUE(sel.next());
    EXPECT_FALSE(sel.isNull(0));
    EXPECT_EQ(sel.text(0), QString::fromUtf8(c.text));
    EXPECT_EQ(sel.integer(0), c.integer);
    EXPECT_EQ(sel.money(0).raw(), c.moneyRaw);
    EXPECT_FALSE(sel.next());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Types, BindRoundTrip, ::testing::Values(
    BindCase{"int64", "i64", fb::Value(qint64(9000000000000LL)), "9000000000000", 9000000000000LL, 9000000000000LL * 10000},
    BindCase{"negativeSmall", "sm", fb::Value(qint64(-7)), "-7", -7, -70000},
    BindCase{"intIntoNumeric", "n", fb::Value(qint64(-300)), "-300", -300, -3000000},
    BindCase{"double", "d", fb::Value(2.5), "2.5", 2, 25000},
    BindCase{"doubleIntoNumeric", "n", fb::Value(1234.56), "1234.56", 1234, 12345600},
    BindCase{"money", "n", fb::Value(Money::fromRaw(12345600)), "1234.56", 1234, 12345600},
    BindCase{"moneyNegativeFraction", "n", fb::Value(Money::fromRaw(-5000)), "-0.5", 0, -5000},
    BindCase{"moneyFourPlaces", "n4", fb::Value(Money::fromRaw(1)), "0.0001", 0, 1},
    BindCase{"moneyIntoWartosc", "w", fb::Value(Money::fromRaw(99999999900)), "9999999.99", 9999999, 99999999900},
    // What a field shows (two places, ties to even) is what the column keeps, not the engine's
    // half-away-from-zero rounding of a finer value.
    BindCase{"moneyTieToEvenDown", "n", fb::Value(Money::fromRaw(101250)), "10.12", 10, 101200},
    BindCase{"moneyTieToEvenUp", "n", fb::Value(Money::fromRaw(101350)), "10.14", 10, 101400},
    BindCase{"moneyNegativeTie", "n", fb::Value(Money::fromRaw(-101250)), "-10.12", -10, -101200},
    BindCase{"moneyIntoWholeNumber", "i64", fb::Value(Money::fromRaw(25000)), "2", 2, 20000},
    BindCase{"textIntoNumeric", "n", fb::Value(QString("17.25")), "17.25", 17, 172500},
    BindCase{"numericText", "v", fb::Value(QString("42")), "42", 42, 420000},
    BindCase{"polish", "v", fb::Value(QString::fromUtf8("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ")), "Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ", 0, 0},
    BindCase{"charPadded", "c", fb::Value(QString::fromUtf8("łódź")), "łódź", 0, 0},
    BindCase{"date", "dt", fb::Value(QDate(2016, 2, 29)), "2016-02-29", 0, 0},
    BindCase{"dateBeforeEpoch", "dt", fb::Value(QDate(1800, 1, 1)), "1800-01-01", 0, 0},
    BindCase{"timestamp", "ts", fb::Value(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))), "2024-12-31 23:59:58", 0, 0},
    BindCase{"dateIntoTimestamp", "ts", fb::Value(QDate(2020, 5, 1)), "2020-05-01 00:00:00", 0, 0},
    BindCase{"textBlob", "bl", fb::Value(QString::fromUtf8("opis źródła")), "opis źródła", 0, 0}
), [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST_F(QueryTest, NullReadsAsZeroEmptyAndInvalid)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id, i64, d, n, v, c, dt, ts) values (:d0, :d1, :d2, :d3, :d4, :d5, :d6, :d7)");
    ins.bindInt(0, 5); // the rest stays unset, i.e. NULL
    ins.bindNull(3).bindDate(6, QDate()).execute();
    fb::Query sel(tr, "select i64, d, n, v, c, dt, ts, none_v, bl from t");
    sel.execute();
    ASSERT_TRUE(sel.next());
    for (int i = 0; i < sel.columnCount(); ++i) {
        SCOPED_TRACE(sel.columnName(i).toStdString());
        EXPECT_TRUE(sel.isNull(i));
        EXPECT_EQ(sel.text(i), QString());
        EXPECT_EQ(sel.integer(i), 0);
        EXPECT_EQ(sel.real(i), 0.0);
        EXPECT_TRUE(sel.money(i).isZero());
        EXPECT_FALSE(sel.date(i).isValid());
        EXPECT_FALSE(sel.timestamp(i).isValid());
        EXPECT_FALSE(sel.optionalInteger(i).has_value());
        EXPECT_FALSE(sel.optionalMoney(i).has_value());
    }
}

TEST_F(QueryTest, OptionalReadersTellZeroFromNull)
{
    fb::Transaction tr(db());
    fb::Query(tr, "insert into t (id, i64, n) values (7, 0, 0)").execute();
    fb::Query sel(tr, "select i64, n from t where id = 7");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.optionalInteger(0), std::optional<qint64>(0));
    EXPECT_EQ(sel.optionalMoney(1), std::optional<core::Money>(core::Money()));
}

TEST_F(QueryTest, NumericSumsAreExact)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id, n) values (1, :d0)");
    for (double v : {0.1, 0.2, 1234.56, -300.0}) {
        ins.bindDouble(0, v).execute();
    }
    fb::Query sel(tr, "select sum(n) as s, count(*), max(n), min(n) from t");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text("S"), "934.86");
    EXPECT_EQ(sel.money("s").raw(), 9348600);
    EXPECT_EQ(sel.text(1), "4");
    EXPECT_EQ(sel.text(2), "1234.56");
    EXPECT_EQ(sel.text(3), "-300");

    fb::Query small(tr, "select n from t where n < 1 and n > 0 order by n");
    small.execute();
    Money total;
    while (small.next())
        total += small.money(0);
    EXPECT_EQ(total.raw(), 3000); // 0.1 + 0.2 == 0.3 exactly
}

TEST_F(QueryTest, ColumnsByNameAreCaseInsensitiveAndMissingNamesThrow)
{
    fb::Transaction tr(db());
    fb::Query q(tr, "select 1 as One, 'x' as \"Quoted\" from rdb$database");
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.columnName(0), "ONE");
    EXPECT_EQ(q.columnIndex("one"), 0);
    EXPECT_EQ(q.columnIndex("QUOTED"), 1);
    EXPECT_EQ(q.columnIndex("nope"), -1);
    EXPECT_THROW(q.text("nope"), std::out_of_range);
    EXPECT_THROW(q.text(7), std::out_of_range);
}

TEST_F(QueryTest, RepeatedParameterBindsEveryOccurrence)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id, i64, sm) values (:d0, :d0, :d1)");
    ins.bindInt(0, 3).bindInt(1, 4).execute();
    fb::Query sel(tr, "select id, i64, sm from t where id = :d0 and i64 = :d0");
    sel.bindInt(0, 3).execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.integer(1), 3);
    EXPECT_EQ(sel.integer(2), 4);
}

TEST_F(QueryTest, ReexecutesWithOtherTypesAndLongerTexts)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id, v) values (:d0, :d1)");
    const QString longText(100, QChar(0x017C)); // 100 x 'ż' = 200 bytes
    ins.bindInt(0, 1).bindText(1, "a").execute();
    ins.bindInt(0, 2).bindText(1, longText).execute();
    ins.bindText(0, "3").bindNull(1).execute();
    fb::Query sel(tr, "select id, v from t order by id");
    sel.execute();
    QStringList got;
    while (sel.next())
        got << sel.text(0) + "=" + sel.text(1);
    EXPECT_EQ(got, QStringList({"1=a", "2=" + longText, "3="}));
}

TEST_F(QueryTest, TextTooLongForColumnIsAnError)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id, c) values (1, :d0)");
    ins.bindText(0, "elevenchars");
    try {
        ins.execute();
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains("truncation")) << e.message().toStdString();
        EXPECT_EQ(e.sqlState(), "22001");
    }
}

// Columns in CHARACTER SET NONE hold the bytes of the database's 8-bit code page, Windows-1250
// unless told otherwise: read and written in it, never guessed from the bytes.
TEST_F(QueryTest, NoneColumnsAreTheDatabasesCodePage)
{
    fb::Transaction tr(db());
    fb::Query ins(tr);
    // "SPÓŁDZIELCZY" and "RÓŻAN" in Windows-1250: Ó Ł and Ó Ż happen to be valid UTF-8 pairs.
    ins.setSql("insert into t (id, none_v) values (1, x'5350D3A3445A49454C435A59')");
    ins.execute();
    ins.setSql("insert into t (id, none_v) values (2, x'52D3AF414E')");
    ins.execute();
    ins.setSql("insert into t (id, none_v) values (3, :d0)");
    ins.bindText(0, QString::fromUtf8("Łucja Żółć")).execute();
    // Thirty Polish letters fill the 30 bytes of the column exactly.
    ins.setSql("insert into t (id, none_v) values (4, :d0)");
    ins.bindText(0, QString::fromUtf8("ŻÓŁĆĘĄŚŹŃżółćęąśźńŻÓŁĆĘĄŚŹŃżół")).execute();

    fb::Query sel(tr, "select none_v, octet_length(none_v), cast(none_v as varchar(30) character set octets) "
                      "from t order by id");
    sel.execute();
    QStringList got;
    QList<qint64> bytes;
    while (sel.next()) {
        got << sel.text(0);
        bytes << sel.integer(1);
    }
    EXPECT_EQ(got, QStringList({QString::fromUtf8("SPÓŁDZIELCZY"), QString::fromUtf8("RÓŻAN"),
                                QString::fromUtf8("Łucja Żółć"), QString::fromUtf8("ŻÓŁĆĘĄŚŹŃżółćęąśźńŻÓŁĆĘĄŚŹŃżół")}));
    EXPECT_EQ(bytes, QList<qint64>({12, 5, 10, 30})); // one byte a letter
}

TEST_F(QueryTest, TextTheCodePageCannotHoldIsRefusedForANoneColumn)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id, none_v, v) values (1, :d0, :d1)");
    ins.bindText(0, QString::fromUtf8("Жук")).bindText(1, QString());
    EXPECT_THROW(ins.execute(), fb::Error);
    // The same text goes into a UTF8 column unchanged.
    ins.bindText(0, QString()).bindText(1, QString::fromUtf8("Жук"));
    ins.execute();
    fb::Query sel(tr, "select v from t");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text(0), QString::fromUtf8("Жук"));
}

TEST(NoneCodepage, AnotherCodePageCanBeNamed)
{
    TempDb file;
    file.db().executeImmediate("create table t (id integer, v varchar(10) character set none)");
    file.db().executeImmediate("insert into t values (1, x'B1B6BC')"); // "ąśź" in ISO-8859-2
    file.db().detach();
    fb::ConnectParams p = file.params();
    p.noneCodepage = *core::Codepage::byName("latin2");
    fb::Database db;
    db.attach(p);
    {
        fb::Transaction tr(db);
        fb::Query sel(tr, "select v from t");
        sel.execute();
        ASSERT_TRUE(sel.next());
        EXPECT_EQ(sel.text(0), QString::fromUtf8("ąśź"));
    }
    db.detach();
}

TEST_F(QueryTest, CommitRetainingKeepsTheCursorAndCommitClosesIt)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id) values (:d0)");
    for (int i = 1; i <= 3; ++i)
        ins.bindInt(0, i).execute();
    tr.commitRetaining();

    fb::Query sel(tr, "select id from t order by id");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.integer(0), 1);
    fb::Query upd(tr, "update t set sm = 1 where id = 1");
    upd.execute();
    tr.commitRetaining();
    EXPECT_TRUE(sel.isOpen());
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.integer(0), 2);

    tr.commit();
    EXPECT_FALSE(sel.isOpen());
    EXPECT_FALSE(sel.next());
    EXPECT_FALSE(tr.isActive());

    // The next statement starts the transaction again and sees the committed work.
    fb::Query count(tr, "select count(*), sum(sm) from t");
    count.execute();
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.integer(0), 3);
    EXPECT_EQ(count.integer(1), 1);
}

TEST_F(QueryTest, RollbackDiscardsAndRollbackRetainingKeepsTheTransaction)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id) values (:d0)");
    ins.bindInt(0, 1).execute();
    tr.commitRetaining();
    ins.bindInt(0, 2).execute();
    tr.rollbackRetaining();
    EXPECT_TRUE(tr.isActive());
    ins.bindInt(0, 3).execute();
    tr.rollback();
    EXPECT_FALSE(tr.isActive());

    fb::Transaction check(db());
    fb::Query sel(check, "select list(id) from t");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text(0), "1");
}

TEST_F(QueryTest, SelectableProcedureWithParameters)
{
    // A PSQL body keeps its own :names.
    fb::Transaction tr(db());
    fb::Query ddl(tr, "create procedure kwoty (od integer, ile integer) returns (nr integer, kwota numeric(15,2)) as "
                      "declare i integer; begin i = 0; while (:i < :ile) do begin nr = :od + :i; "
                      "kwota = nr * 0.5; i = :i + 1; suspend; end end");
    ddl.execute();
    tr.commit();

    fb::Query q(tr, "select * from kwoty(:d0, :d1)");
    q.bindInt(0, 10).bindInt(1, 3).execute();
    QStringList rows;
    while (q.next())
        rows << q.text("NR") + ":" + q.text("KWOTA");
    EXPECT_EQ(rows, QStringList({"10:5", "11:5.5", "12:6"}));
}

TEST_F(QueryTest, TriggerCreatedThroughExecuteImmediateUsesNewValues)
{
    db().executeImmediate("create sequence g");
    db().executeImmediate("create trigger t_bi for t active before insert position 0 as "
                          "begin new.id = gen_id(g, 1); new.sm = :new.id * 10; end");
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id) values (:d0) returning id, sm");
    ins.bindInt(0, 500).execute();
    EXPECT_EQ(ins.integer(0), 1);
    EXPECT_EQ(ins.integer("SM"), 10);
}

TEST_F(QueryTest, BadStatementGivesFirebirdsMessageCodeAndState)
{
    fb::Transaction tr(db());
    fb::Query q(tr, "select * from brak_tabeli");
    try {
        q.execute();
        FAIL() << "no error";
    } catch (const fb::Error& e) {
        EXPECT_TRUE(e.message().contains("Table unknown")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("BRAK_TABELI"));
        EXPECT_EQ(e.code(), 335544569L); // isc_dsql_error
        EXPECT_TRUE(e.hasCode(335544580L)); // isc_dsql_relation_err
        EXPECT_FALSE(e.hasCode(335544344L));
        EXPECT_EQ(e.sqlState(), "42S02");
        EXPECT_STREQ(e.what(), e.message().toStdString().c_str());
    }
    // The transaction is still usable after a failed statement.
    fb::Query ok(tr, "select 1 from rdb$database");
    ok.execute();
    EXPECT_TRUE(ok.next());
}

TEST_F(QueryTest, PreparedQuerySurvivesDetachAndAttach)
{
    const fb::ConnectParams p = db_->params();
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id) values (:d0)");
    ins.bindInt(0, 1).execute();
    fb::Query sel(tr, "select count(*) from t");
    sel.execute();
    ASSERT_TRUE(sel.next());
    tr.commit();

    db().detach(); // with a prepared statement and a started, committed transaction
    EXPECT_FALSE(db().isAttached());
    EXPECT_FALSE(tr.isActive());
    db().attach(p);
    ins.bindInt(0, 2).execute();
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.integer(0), 2);
}

TEST_F(QueryTest, DetachWithOpenCursorAndActiveTransactionCleansUp)
{
    fb::Transaction tr(db());
    fb::Query ins(tr, "insert into t (id) values (1)");
    ins.execute();
    fb::Query sel(tr, "select id from t");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_NO_THROW(db().detach());
    EXPECT_FALSE(sel.isOpen());
    EXPECT_FALSE(tr.isActive());
    // Uncommitted work is rolled back.
    db().attach(db_->params());
    fb::Query count(tr, "select count(*) from t");
    count.execute();
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.integer(0), 0);
}

TEST(QueryLifetime, ObjectsMayDieInAnyOrder)
{
    TempDb tmp;
    auto tr = std::make_unique<fb::Transaction>(tmp.db());
    auto q = std::make_unique<fb::Query>(*tr, "select rdb$relation_name from rdb$relations");
    q->execute();
    ASSERT_TRUE(q->next());
    tr.reset(); // transaction first: the cursor is closed with it
    EXPECT_FALSE(q->isOpen());
    EXPECT_THROW(q->execute(), fb::Error);
    q.reset();

    auto db = std::make_unique<fb::Database>();
    db->attach(tmp.params());
    auto tr2 = std::make_unique<fb::Transaction>(*db);
    auto q2 = std::make_unique<fb::Query>(*tr2, "select 1 from rdb$database");
    q2->execute();
    db.reset(); // database first: statement and transaction go with it
    q2.reset();
    tr2.reset();
    SUCCEED();
}

TEST_F(QueryTest, SnapshotDoesNotSeeLaterCommitsButReadCommittedDoes)
{
    fb::Database other;
    fb::Transaction snap(db(), fb::Isolation::Snapshot);
    fb::Transaction rc(db());
    fb::Transaction writer(db());
    fb::Query w(writer, "insert into t (id) values (1)");
    fb::Query s(snap, "select count(*) from t");
    s.execute(); // the snapshot starts here at the latest
    w.execute();
    writer.commit();
    fb::Query r(rc, "select count(*) from t");
    s.execute();
    r.execute();
    ASSERT_TRUE(s.next());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(s.integer(0), 0);
    EXPECT_EQ(r.integer(0), 1);
}

TEST_F(QueryTest, ExecuteWithoutResultAfterSelectStillWorksAndNextIsFalse)
{
    fb::Transaction tr(db());
    fb::Query q(tr, "update t set id = 1 where id = 0");
    q.execute();
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(q.next());
    EXPECT_EQ(q.columnCount(), 0);
}

TEST_F(QueryTest, ReadsTensOfThousandsOfRowsWithOneStatement)
{
    fb::Transaction tr(db());
    fb::Query fill(tr, "execute block as declare i integer = 0; begin while (i < 20000) do begin "
                       "insert into t (id, n, v) values (:i, :i * 0.01, 'wiersz'); i = i + 1; end end");
    fill.execute();
    fb::Query sel(tr, "select id, n, v from t");
    sel.execute();
    qint64 rows = 0;
    Money sum;
    while (sel.next()) {
        ++rows;
        sum += sel.money(1);
    }
    EXPECT_EQ(rows, 20000);
    EXPECT_EQ(sum.raw(), qint64(19999) * 20000 / 2 * 100); // sum of i * 0.01
}

} // namespace
