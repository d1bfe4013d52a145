#include <gtest/gtest.h>

#include "fb/Fb.h"

namespace {

struct RewriteCase {
    const char* name;
    const char* sql;
    const char* expected;
    std::vector<int> order;
};

class RewriteTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, RewritesOnlyParametersOutsideLiteralsAndComments)
{
    const RewriteCase& c = GetParam();
    std::vector<int> order{99};
    EXPECT_EQ(fb::rewriteParameters(QString::fromUtf8(c.sql), &order), QString::fromUtf8(c.expected));
    EXPECT_EQ(order, c.order);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, RewriteTest, ::testing::Values(
    RewriteCase{"plain", "select * from t where a=:d0 and b=:d1", "select * from t where a=? and b=?", {0, 1}},
    RewriteCase{"outOfOrder", "insert into t values (:d2, :d0, :d1)", "insert into t values (?, ?, ?)", {2, 0, 1}},
    RewriteCase{"repeated", "select * from t where a=:d0 or b=:d0", "select * from t where a=? or b=?", {0, 0}},
    RewriteCase{"upperCase", "select * from t where a=:D0", "select * from t where a=?", {0}},
    RewriteCase{"noParams", "select * from t", "select * from t", {}},
    RewriteCase{"singleQuoted", "select ':d0' from t where a=:d0", "select ':d0' from t where a=?", {0}},
    RewriteCase{"doubledQuote", "select 'it''s :d1' from t where a=:d0", "select 'it''s :d1' from t where a=?", {0}},
    RewriteCase{"doubleQuoted", "select \"x:d0\" from t where a=:d0", "select \"x:d0\" from t where a=?", {0}},
    RewriteCase{"lineComment", "select a -- :d5 here\nfrom t where a=:d0", "select a -- :d5 here\nfrom t where a=?", {0}},
    RewriteCase{"blockComment", "select /* :d5 */ a from t where a=:d0", "select /* :d5 */ a from t where a=?", {0}},
    RewriteCase{"timeInLiteral", "select * from t where ts='2024-01-01 12:30:00' and a=:d0",
                "select * from t where ts='2024-01-01 12:30:00' and a=?", {0}},
    RewriteCase{"namedAfterHighest", "select * from t where a=:d1 and b=:name and c=:other and d=:NAME",
                "select * from t where a=? and b=? and c=? and d=?", {1, 2, 3, 2}},
    RewriteCase{"namedOnly", "update t set a=:x where id=:y", "update t set a=? where id=?", {0, 1}},
    RewriteCase{"dNotNumber", "select * from t where a=:d0x", "select * from t where a=?", {0}},
    RewriteCase{"createTrigger",
                "CREATE TRIGGER t_bi FOR t BEFORE INSERT AS BEGIN NEW.id = :d0; END",
                "CREATE TRIGGER t_bi FOR t BEFORE INSERT AS BEGIN NEW.id = :d0; END", {}},
    RewriteCase{"createOrAlterProc",
                "  create or alter procedure p returns (x int) as begin x = 1; suspend; end",
                "  create or alter procedure p returns (x int) as begin x = 1; suspend; end", {}},
    RewriteCase{"executeBlock",
                "/* note */ execute block returns (n int) as declare v int; begin select count(*) from t into :v; n = :v; suspend; end",
                "/* note */ execute block returns (n int) as declare v int; begin select count(*) from t into :v; n = :v; suspend; end", {}},
    RewriteCase{"alterTable", "ALTER TABLE t ADD c VARCHAR(10) DEFAULT ':d0'", "ALTER TABLE t ADD c VARCHAR(10) DEFAULT ':d0'", {}},
    RewriteCase{"recreate", "recreate table t (a int)", "recreate table t (a int)", {}},
    RewriteCase{"executeProcedure", "execute procedure p(:d0)", "execute procedure p(?)", {0}},
    RewriteCase{"unterminatedLiteral", "select 'abc :d0", "select 'abc :d0", {}},
    RewriteCase{"polishText", "select 'zażółć' from t where nazwa=:d0", "select 'zażółć' from t where nazwa=?", {0}}
), [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(RewriteTest, NullOrderIsAllowed)
{
    EXPECT_EQ(fb::rewriteParameters("select :d0 from rdb$database", nullptr), "select ? from rdb$database");
}

} // namespace
