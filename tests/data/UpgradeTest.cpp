// The in-place upgrade, run on real databases: an older reporting database built in the test
// from the current one, partly upgraded ones, and a small loan-accounting database.
#include <gtest/gtest.h>

#include <QStringList>

#include <map>

#include "data/Schema.h"
#include "data/Session.h"
#include "data/Upgrade.h"
#include "fb/Fb.h"
#include "support/RecordingPrompter.h"
#include "support/ReportingDb.h"
#include "support/TempDb.h"

namespace {

using data::UpgradeStatement;
using testsupport::loanSizeColumns;
using testsupport::OlderShape;

// Each user column as "type/subtype/precision/scale/characters". Declared keys, NOT NULL and the
// character set are left out: the upgrade's own statements set none of them.
using Catalogue = std::map<QString, QString>;

Catalogue columns(fb::Transaction& tr)
{
    fb::Query q(tr,
                QStringLiteral("select trim(rf.rdb$relation_name) || '.' || trim(rf.rdb$field_name), f.rdb$field_type, "
                               "coalesce(f.rdb$field_sub_type, 0), coalesce(f.rdb$field_precision, 0), "
                               "coalesce(f.rdb$field_scale, 0), coalesce(f.rdb$character_length, 0) "
                               "from rdb$relation_fields rf "
                               "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                               "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                               "where coalesce(r.rdb$system_flag, 0) = 0"));
    Catalogue c;
    q.execute();
    while (q.next())
        c[q.text(0)] = QStringLiteral("%1/%2/%3/%4/%5")
                           .arg(q.integer(1))
                           .arg(q.integer(2))
                           .arg(q.integer(3))
                           .arg(q.integer(4))
                           .arg(q.integer(5));
    return c;
}

// Sequences and triggers by name (a trigger with its table, type, position and state).
Catalogue otherObjects(fb::Transaction& tr)
{
    Catalogue c;
    fb::Query g(tr, QStringLiteral("select trim(rdb$generator_name) from rdb$generators "
                                   "where coalesce(rdb$system_flag, 0) = 0"));
    g.execute();
    while (g.next())
        c[QStringLiteral("SEQUENCE ") + g.text(0)] = QString();
    fb::Query t(tr, QStringLiteral("select trim(rdb$trigger_name), trim(rdb$relation_name), rdb$trigger_type, "
                                   "rdb$trigger_sequence, coalesce(rdb$trigger_inactive, 0) from rdb$triggers "
                                   "where coalesce(rdb$system_flag, 0) = 0"));
    t.execute();
    while (t.next())
        c[QStringLiteral("TRIGGER ") + t.text(0)] =
            QStringLiteral("%1/%2/%3/%4").arg(t.text(1)).arg(t.integer(2)).arg(t.integer(3)).arg(t.integer(4));
    return c;
}

QString diff(const Catalogue& got, const Catalogue& want)
{
    QStringList out;
    for (const auto& [k, v] : want) {
        auto it = got.find(k);
        if (it == got.end())
            out << QStringLiteral("missing %1 (%2)").arg(k, v);
        else if (it->second != v)
            out << QStringLiteral("%1: %2, expected %3").arg(k, it->second, v);
    }
    for (const auto& [k, v] : got)
        if (!want.count(k))
            out << QStringLiteral("extra %1 (%2)").arg(k, v);
    return out.join(QLatin1Char('\n'));
}

const QString kInteger = QStringLiteral("8/0/0/0/0");
const QString kDecimal15_2 = QStringLiteral("16/2/15/-2/0");

// A reporting database (current structure, optionally made older) attached to a session the way
// the program holds it: one long reporting transaction.
struct ReportingFixture : testsupport::ReportingSession {
    explicit ReportingFixture(std::optional<OlderShape> older) : ReportingSession(std::move(older)) {}

    fb::Transaction& tr() { return session.db.reporting(); }
    Catalogue structure() { return columns(tr()); }
};

// The structure a new database gets from the creation script (built once per run).
struct CurrentStructure {
    Catalogue columns;
    Catalogue others;
};

const CurrentStructure& currentStructure()
{
    static const CurrentStructure current = [] {
        ReportingFixture f(std::nullopt);
        return CurrentStructure{columns(f.tr()), otherObjects(f.tr())};
    }();
    return current;
}

TEST(UpgradeStatementsTest, DropOfTheLoanSizeBreakdownIsOneStatementPrefixOutermostBandInnermost)
{
    const QString sql = data::dropLoanSizeBreakdownStatement();
    ASSERT_TRUE(sql.startsWith(QStringLiteral("ALTER TABLE POZYCZKI DROP MIKROL_10,DROP MIKROL_10_30,")));
    ASSERT_TRUE(sql.endsWith(QStringLiteral(",DROP INW_120_300,DROP INW_300;")));
    QStringList dropped = sql.mid(QStringLiteral("ALTER TABLE POZYCZKI ").size()).chopped(1).split(QLatin1Char(','));
    for (QString& d : dropped) {
        ASSERT_TRUE(d.startsWith(QStringLiteral("DROP "))) << d.toStdString();
        d.remove(0, 5);
    }
    EXPECT_EQ(dropped, loanSizeColumns());

    const auto& list = data::upgradeStatements();
    ASSERT_EQ(list.size(), 30u);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i].target,
                  i < 21 || i >= 23 ? UpgradeStatement::Target::Reporting : UpgradeStatement::Target::LoanAccounting)
            << "statement " << i + 1;
    EXPECT_EQ(list[10].sql, sql);
}

// The main road, with the loan-accounting database not reachable: the reporting one is upgraded
// all the same, to exactly the current structure, keeping the data of the renamed columns.
TEST(UpgradeTest, OlderReportingDatabaseReachesTheCurrentStructureWithoutLoanAccounting)
{
    const Catalogue& want = currentStructure().columns;
    const Catalogue& wantOthers = currentStructure().others;

    ReportingFixture f(OlderShape{});
    {
        fb::Query ins(f.tr(), QStringLiteral("insert into POZYCZKI (ID_OK, PROD_LS, PROD_WS, MIKROL_10) "
                                             "values (1, 7, 1234.56, 3)"));
        ins.execute();
        f.session.db.commitReporting();
    }
    ASSERT_FALSE(f.structure() == want);
    ASSERT_FALSE(f.session.db.tarvoConnected());

    data::runUpgrade(f.session, &f.prompter);

    EXPECT_EQ(diff(f.structure(), want), QString());
    EXPECT_EQ(diff(otherObjects(f.tr()), wantOthers), QString());
    EXPECT_TRUE(f.prompter.shown().empty());

    fb::Query poz(f.tr(), QStringLiteral("select PRZET_LS, PRZET_WS from POZYCZKI where ID_OK = 1"));
    poz.execute();
    ASSERT_TRUE(poz.next());
    EXPECT_EQ(poz.integer(0), 7);
    EXPECT_EQ(poz.text(1), QStringLiteral("1234.56"));
    poz.close();

    // The widened answer takes "Nie dotyczy"; the new table's trigger numbers rows itself.
    fb::Query zas(f.tr(),
                  QStringLiteral("insert into ZASADY (ID_ZAS, ID_OK, WYM_TECH, ET_ZAW) values (1, 1, :d0, :d0)"));
    zas.bindText(0, QStringLiteral("Nie dotyczy"));
    zas.execute();
    fb::Query back(f.tr(), QStringLiteral("select WYM_TECH from ZASADY where ID_ZAS = 1"));
    back.execute();
    ASSERT_TRUE(back.next());
    EXPECT_EQ(back.text(0), QStringLiteral("Nie dotyczy"));
    back.close();
    fb::Query kap(f.tr(), QStringLiteral("insert into DANE_KAP (ID, ID_OK, ZRODLO, NAZWA) values (77, 1, 1, 'x')"));
    kap.execute();
    fb::Query id(f.tr(), QStringLiteral("select ID from DANE_KAP"));
    id.execute();
    ASSERT_TRUE(id.next());
    EXPECT_EQ(id.integer(0), 1);
}

TEST(UpgradeTest, SecondRunAndCurrentDatabaseChangeNothingAndShowNothing)
{
    ReportingFixture older(OlderShape{});
    data::runUpgrade(older.session, &older.prompter);
    const Catalogue afterFirst = older.structure();
    const Catalogue othersAfterFirst = otherObjects(older.tr());
    data::runUpgrade(older.session, &older.prompter);
    EXPECT_EQ(diff(older.structure(), afterFirst), QString());
    EXPECT_EQ(diff(otherObjects(older.tr()), othersAfterFirst), QString());
    EXPECT_TRUE(older.prompter.shown().empty());

    ReportingFixture current(std::nullopt);
    data::runUpgrade(current.session, &current.prompter);
    EXPECT_EQ(diff(current.structure(), currentStructure().columns), QString());
    EXPECT_EQ(diff(otherObjects(current.tr()), currentStructure().others), QString());
    EXPECT_TRUE(current.prompter.shown().empty());
}

// Partly upgraded databases: each statement stands alone.
struct PartialCase {
    const char* name;
    OlderShape shape;
    bool oldColumnsStay; // the one-statement drop of the breakdown fails as a whole
};

class UpgradePartialTest : public ::testing::TestWithParam<PartialCase> {};

TEST_P(UpgradePartialTest, EveryOtherStatementStillApplies)
{
    const PartialCase& c = GetParam();
    const Catalogue& want = currentStructure().columns;
    ReportingFixture f(c.shape);

    data::runUpgrade(f.session, &f.prompter);

    const Catalogue got = f.structure();
    Catalogue expected = want;
    if (c.oldColumnsStay) {
        // The drop failed: what is left of the breakdown stays as the older release had it.
        // PROD_LS/PROD_WS are not part of it and are still renamed.
        for (const QString& col : loanSizeColumns())
            if (!c.shape.loanSizeColumnsMissing.contains(col))
                expected[QStringLiteral("POZYCZKI.") + col] =
                    col.contains(QStringLiteral("W_")) ? kDecimal15_2 : kInteger;
    }
    EXPECT_EQ(diff(got, expected), QString());
    for (const char* answer : {"WYM_TECH", "WYM_EKO", "WYM_USL", "ET_ZAW"})
        EXPECT_TRUE(got.at(QStringLiteral("ZASADY.") + answer).endsWith(QStringLiteral("/15"))) << answer;
    EXPECT_TRUE(f.prompter.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradePartialTest,
    ::testing::Values(
        PartialCase{"someAnswersPresent", OlderShape{{"WYM_TECH", "ET_ZAW"}, {}}, false},
        PartialCase{"allAnswersPresent", OlderShape{{"WYM_TECH", "WYM_EKO", "WYM_USL", "ET_ZAW"}, {}}, false},
        PartialCase{"breakdownPartlyDropped", OlderShape{{}, {"MIKROL_10", "INW_300", "PRODW_50_120"}}, true}),
    [](const auto& p) { return std::string(p.param.name); });

// An amount above 21,474,836.47 did not fit the older component column; the widening keeps the
// stored amounts.
TEST(UpgradeTest, ComponentValuesWidenToFifteenDigitsKeepingTheirAmounts)
{
    ReportingFixture f(OlderShape{});
    {
        fb::Query ins(f.tr(), QStringLiteral("insert into KAPITAL_FUND (ID_SKL, ID_OK, WARTOSC) values (1, 1, :d0)"));
        ins.bindMoney(0, core::Money::fromRaw(214748364700LL)).execute(); // 21,474,836.47
        fb::Query big(f.tr(), QStringLiteral("insert into KAPITAL_FUND (ID_SKL, ID_OK, WARTOSC) values (2, 1, :d0)"));
        big.bindMoney(0, core::Money::fromInt(30000000));
        EXPECT_THROW(big.execute(), fb::Error);
        f.session.db.commitReporting();
    }
    data::runUpgrade(f.session, &f.prompter);

    fb::Query big(f.tr(), QStringLiteral("insert into KAPITAL_FUND (ID_SKL, ID_OK, WARTOSC) values (2, 1, :d0)"));
    big.bindMoney(0, core::Money::fromRaw(9999999999999900LL)).execute(); // 999,999,999,999.99
    fb::Query sel(f.tr(), QStringLiteral("select WARTOSC from KAPITAL_FUND order by ID_SKL"));
    sel.execute();
    QStringList got;
    while (sel.next())
        got << sel.text(0);
    EXPECT_EQ(got, QStringList({QStringLiteral("21474836.47"), QStringLiteral("999999999999.99")}));
}

// The unique key of the dictionary's codes: added when the codes are unique; refused with a
// message naming the repeated code when they are not, the rest of the upgrade going on.
TEST(UpgradeTest, UniqueDictionaryCodesOrAWarningNamingTheRepeatedOnes)
{
    for (const bool repeated : {false, true}) {
        SCOPED_TRACE(repeated);
        ReportingFixture f(OlderShape{});
        {
            fb::Query ins(f.tr(),
                          QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values (:d0, :d1, 0, 1)"));
            ins.bindText(0, QStringLiteral("Dotacje")).bindInt(1, 12).execute();
            ins.bindText(0, QStringLiteral("Pożyczki")).bindInt(1, repeated ? 12 : 13).execute();
            f.session.db.commitReporting();
        }
        data::runUpgrade(f.session, &f.prompter);

        fb::Query dup(f.tr(),
                      QStringLiteral("insert into SLOWNIKI (NAZWA, KOD, GRUPA, RODZAJ) values ('x', 12, 0, 1)"));
        if (repeated) {
            ASSERT_EQ(f.prompter.shown().size(), 1u);
            EXPECT_TRUE(f.prompter.shown()[0].text.contains(QStringLiteral("12 (2 razy)")))
                << f.prompter.shown()[0].text.toStdString();
            EXPECT_NO_THROW(dup.execute());
        } else {
            EXPECT_TRUE(f.prompter.shown().empty());
            EXPECT_THROW(dup.execute(), fb::Error);
        }
        // The other later steps applied either way.
        EXPECT_EQ(f.structure().at(QStringLiteral("KAPITAL_FUND.WARTOSC")), kDecimal15_2);
        EXPECT_EQ(f.structure().count(QStringLiteral("BLOKADA.ID")), 1u);
        fb::Query lockRow(f.tr(), QStringLiteral("select count(*) from BLOKADA where ID = 1"));
        lockRow.execute();
        ASSERT_TRUE(lockRow.next());
        EXPECT_EQ(lockRow.integer(0), 1);
    }
}

TEST(UpgradeTest, LoanAccountingDatabaseGainsAreaAndClientKindOnce)
{
    testsupport::TempDb loan(QStringLiteral("fundacja.fdb"));
    loan.db().executeImmediate(QStringLiteral("CREATE TABLE WNIOSKI (IDUMOWY INTEGER)"));
    loan.db().executeImmediate(QStringLiteral("CREATE TABLE UMOWY (IDUMOWY INTEGER, KWOTAKREDYTU NUMERIC(15,2))"));
    loan.db().detach();
    ReportingFixture f(std::nullopt);
    f.session.db.attachTarvo(loan.params());

    data::runUpgrade(f.session, &f.prompter);
    data::runUpgrade(f.session, &f.prompter);

    const Catalogue got = columns(f.session.db.loanAccounting());
    EXPECT_EQ(got.count(QStringLiteral("WNIOSKI.OBSZAR")), 1u);
    EXPECT_EQ(got.count(QStringLiteral("UMOWY.RU")), 1u);
    EXPECT_EQ(got.size(), 5u); // nothing else added
    EXPECT_TRUE(f.prompter.shown().empty());
}

TEST(UpgradeTest, NeitherDatabaseConnectedDoesNothingSilently)
{
    testsupport::RecordingPrompter prompter;
    data::Session session;
    EXPECT_NO_THROW(data::runUpgrade(session, &prompter));
    EXPECT_TRUE(prompter.shown().empty());
}

// An error that the engine gives only at commit: warned once, undone, and the next statement
// is not held up by it.
TEST(UpgradeTest, FailedReportingCommitWarnsAndLeavesTheNextStatementIndependent)
{
    ReportingFixture f(std::nullopt);
    using T = UpgradeStatement::Target;
    const std::vector<UpgradeStatement> list = {
        {T::Reporting, QStringLiteral("CREATE TABLE DUPS (A INTEGER);")},
        {T::Reporting, QStringLiteral("INSERT INTO DUPS VALUES (1)")},
        {T::Reporting, QStringLiteral("INSERT INTO DUPS VALUES (1)")},
        {T::Reporting, QStringLiteral("CREATE UNIQUE INDEX DUPS_UX ON DUPS (A);")},
        {T::Reporting, QStringLiteral("ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;")},
        {T::Reporting, QStringLiteral("CREATE TABLE AFTER_FAILURE (A INTEGER);")},
        {T::Reporting, QStringLiteral("ALTER TABLE AFTER_FAILURE ADD B INTEGER;")},
    };
    data::runUpgradeStatements(f.session, &f.prompter, list);

    ASSERT_EQ(f.prompter.shown().size(), 1u);
    EXPECT_EQ(f.prompter.shown()[0].kind, testsupport::RecordingPrompter::Kind::Warning);
    EXPECT_EQ(f.prompter.shown()[0].text, QStringLiteral("Problem z zapisem transakcji"));
    EXPECT_EQ(f.prompter.shown()[0].caption, QStringLiteral("Błąd"));
    const Catalogue got = f.structure();
    EXPECT_EQ(got.count(QStringLiteral("AFTER_FAILURE.B")), 1u);
    fb::Query idx(f.tr(), QStringLiteral("select count(*) from rdb$indices where rdb$index_name = 'DUPS_UX'"));
    idx.execute();
    ASSERT_TRUE(idx.next());
    EXPECT_EQ(idx.integer(0), 0);
}

// On the loan-accounting side a failed commit is not caught: it ends the upgrade.
TEST(UpgradeTest, FailedLoanAccountingCommitEndsTheUpgrade)
{
    testsupport::TempDb loan(QStringLiteral("fundacja.fdb"));
    loan.db().executeImmediate(QStringLiteral("CREATE TABLE UMOWY (IDUMOWY INTEGER)"));
    loan.db().executeImmediate(QStringLiteral("INSERT INTO UMOWY VALUES (1)"));
    loan.db().executeImmediate(QStringLiteral("INSERT INTO UMOWY VALUES (1)"));
    loan.db().detach();
    ReportingFixture f(std::nullopt);
    f.session.db.attachTarvo(loan.params());
    using T = UpgradeStatement::Target;
    const std::vector<UpgradeStatement> list = {
        {T::LoanAccounting, QStringLiteral("CREATE UNIQUE INDEX UMOWY_UX ON UMOWY (IDUMOWY);")},
        {T::LoanAccounting, QStringLiteral("ALTER TABLE UMOWY ADD RU INTEGER;")},
    };
    EXPECT_THROW(data::runUpgradeStatements(f.session, &f.prompter, list), fb::Error);
    EXPECT_TRUE(f.prompter.shown().empty());
}

} // namespace
