// The contract register an import stores: every count and value figure of "Dane zbiorcze" and
// "Aktywne i stracone pożyczki" is the number of its contracts that count or the sum of their
// amounts, on a varied fixture fund and on generated funds of thousands of contracts; the
// contracts behind single figures; the error rows read back in the import's order; overwriting.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "Generator.h"
#include "core/Catalogue.h"
#include "core/Document.h"
#include "core/PeriodSheet.h"
#include "data/ContractRegister.h"
#include "data/Movement.h"
#include "data/PeriodRows.h"
#include "import/ImportTestEnv.h"

using core::Money;
using fixtures::ContractSpec;
using fixtures::Posting;
using importtest::Env;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct RunEnv : Env {
    RunEnv() { shown.period = {}; }
    import::ImportOutcome import(const char* from, const char* to) {
        const QString f = QString::fromLatin1(from), t = QString::fromLatin1(to);
    return import::runImport(s, shown, core::Period::fromSelection(f.left(2), f.mid(3), t.left(2), t.mid(3)),
                             services());
} std::vector<data::RegisterRow> reg()
{
    return data::readRegister(s.db.reporting(), shown.period.currentId);
}
}; // namespace

// Every count and value field of the two tabs: the register's figure equals the one the import
// computed (the sheet, 4 decimals) and the one stored (what the window loads). Returns how many
// fields are not zero, so that a caller can tell the fund exercised them.
int expectEveryFigure(RunEnv& env)
{
    const std::vector<data::RegisterRow> reg = env.reg();
    core::PeriodSheet stored;
    data::loadStatistics(env.s.db.reporting(), env.shown.period.currentId, stored);
    data::loadActiveLost(env.s.db.reporting(), env.shown.period.currentId, stored);
    int nonZero = 0;
    for (const data::RegisterField& f : data::registerFields()) {
        const Money got = data::registerFigure(reg, f.name);
        const Money computed =
            f.isCount ? Money::fromInt(env.shown.sheet.countOrZero(f.name)) : env.shown.sheet.valueOrZero(f.name);
        const Money loaded = f.isCount ? Money::fromInt(stored.countOrZero(f.name)) : stored.valueOrZero(f.name);
        EXPECT_EQ(got.toPlainString(), computed.toPlainString()) << f.name.toStdString();
        EXPECT_EQ(got.toPlainString(), loaded.toPlainString()) << f.name.toStdString();
        if (!got.isZero())
            ++nonZero;
    }
    // The loss ratio follows too (the lost contracts' balances whatever their sign).
    const data::LossRatio ratio = data::registerLossRatio(reg);
    EXPECT_EQ(Money::fromDouble(ratio.byCount), env.shown.sheet.valueOrZero("Jvl_wspol_strat"));
    EXPECT_EQ(Money::fromDouble(ratio.byValue), env.shown.sheet.valueOrZero("Jvw_wspol_strat"));
    return nonZero;
}

// The error rows read back from the register are those of the import's error report, in its
// order: contract, client, amount, and the reason in its axis's column.
void expectErrorsAsReported(RunEnv& env, const core::Document& report)
{
    const std::vector<data::RegisterRow> reg = env.reg();
    const std::vector<data::RegisterError> errors = data::registerErrors(reg);
    ASSERT_EQ(int(errors.size()), report.rowCount() - 1);
    const QHash<data::RegisterAxis, int> column{{data::Typ, 4},    {data::Przeznaczenie, 5}, {data::Sektor, 6},
                                                {data::Status, 7}, {data::Plec, 8},          {data::Obszar, 10}};
    for (int i = 0; i < int(errors.size()); ++i) {
        const data::RegisterError& e = errors[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(report.cell(1, i + 1), QString::number(e.contract->id));
        EXPECT_EQ(report.cell(2, i + 1), core::wrapName(e.contract->client));
        ASSERT_TRUE(column.contains(e.axis));
        EXPECT_EQ(report.cell(column.value(e.axis), i + 1), e.text);
    }
}

// A fund reaching every row of both tabs: every type, purpose, sector, band, status, gender,
// client kind and area; classification gaps; loans paid out before the period (not new) or in
// tranches across its start; arrears in each band; terminated, lost in the period (one with
// nothing left to pay), lost before it.
void addMixedFund(fixtures::LoanDb& db)
{
    const QStringList pkd{"01.11.Z", "08.11.Z", "10.11.Z", "35.11.Z", "41.10.Z", "47.11.Z",
                          "49.10.Z", "62.01.Z", "97.00.Z", "40.00.Z", ""};
    const int bands[] = {8000, 10000, 25000, 30000, 45000, 100000, 250000, 300001};
    db.beginBulk();
    for (int i = 0; i < 90; ++i) {
        ContractSpec c;
        c.size = std::vector<std::optional<int>>{1, 2, 3, 4, 5, 7, 0, std::nullopt}[i % 8];
        c.purpose =
            std::vector<std::optional<QString>>{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                                QStringLiteral("004"), QStringLiteral("0"),   std::nullopt}[i % 6];
        c.gender = std::vector<std::optional<int>>{1, 2, std::nullopt, 0}[i % 4];
        c.ru = std::vector<std::optional<int>>{1, 0, 2, 3, 4, std::nullopt}[(i / 2) % 6];
        c.areas = {std::vector<std::optional<int>>{1, 2, 3, std::nullopt}[(i / 3) % 4]};
        const QString code = pkd[i % pkd.size()];
        c.pkd =
            code.isEmpty() ? std::vector<fixtures::PkdCode>{} : std::vector<fixtures::PkdCode>{{code, code.left(2), 1}};
        c.businessStart = i % 9 == 4 ? std::optional<QDate>() : QDate(2012, 1, 1).addDays(i * 11);
        c.status = i % 5 == 0 ? QStringLiteral("K") : QStringLiteral("F");
        c.lastName = QStringLiteral("Nowak-%1").arg(i);
        c.amount = Money::fromInt(bands[i % 8]) + Money::fromRaw((i % 3) * 2500);
        // A third paid out before the period (active, in tab 5 only), a few in two tranches with
        // the first before the period (not new), the rest new within it.
        const int kind = i % 3;
        const QDate pay = kind == 0 ? QDate(2012, 3, 1).addDays(i) : QDate(2013, 1, 10).addDays(i);
        c.payoutDate = pay;
        if (kind == 2 && i % 4 == 0) {
            const Money half = Money::fromRaw(c.amount.raw() / 2);
            c.tranches = std::vector<fixtures::Tranche>{{QDate(2012, 11, 5), half}, {pay, c.amount - half}};
            c.postings = std::vector<Posting>{Posting::disbursement(QDate(2012, 11, 5), half),
                                              Posting::disbursement(pay, c.amount - half)};
        } else if (i % 7 == 1) {
            c.postings = std::vector<Posting>{Posting::disbursement(pay, c.amount),
                                              Posting::repayment(pay.addDays(20), Money::fromInt(1000))};
        }
        if (i % 10 == 3)
            c.arrears = {{{2013, 1, 1}, std::vector<int>{10, 45, 120}[(i / 10) % 3]}};
        if (i % 13 == 5)
            c.rozliczony = i % 2 ? QStringLiteral("4") : QStringLiteral("Win");
        if (i % 17 == 6) {
            c.rezerwa = 5;
            c.lossDate =
                std::vector<std::optional<QDate>>{QDate(2013, 3, 1), std::nullopt, QDate(2012, 6, 1)}[(i / 17) % 3];
        }
        // Lost in the period with nothing left to pay: in the loss ratio, in no row.
        if (i == 41) {
            c.rezerwa = 5;
            c.lossDate = QDate(2013, 2, 1);
            c.postings = std::vector<Posting>{Posting::disbursement(QDate(2012, 1, 10), c.amount),
                                              Posting::repayment(QDate(2012, 12, 1), c.amount)};
            c.payoutDate = QDate(2012, 1, 10);
            c.tranches = std::vector<fixtures::Tranche>{{QDate(2012, 1, 10), c.amount}};
        }
        db.addContract(c);
    }
    db.endBulk();
}

} // namespace

TEST(ContractRegister, ReproducesEveryFigureOfTheMixedFund)
{
    RunEnv env;
    addMixedFund(env.loan);
    const import::ImportOutcome out = env.import("01/2013", "06/2013");
    ASSERT_EQ(out.result, import::ImportResult::New);
    ASSERT_GT(out.errorCount, 0);
    // Nearly every figure is reached (a few need what the fund lacks, e.g. the mining sector's
    // new loans): a register that missed an axis would leave many at zero.
    EXPECT_GE(expectEveryFigure(env), int(data::registerFields().size()) - 6);
    expectErrorsAsReported(env, out.errors);

    const std::vector<data::RegisterRow> reg = env.reg();
    EXPECT_EQ(reg.size(), 90u) << "each is paid out in the period, active, or lost in it (the repaid one too)";
    EXPECT_TRUE(std::is_sorted(reg.begin(), reg.end(), [](auto& a, auto& b) { return a.id < b.id; }));
    // Named as the documents name them: a person's first name and surname, else the firm.
    const auto person = std::find_if(reg.begin(), reg.end(), [](auto& r) { return r.id == 6; });
    ASSERT_NE(person, reg.end());
    EXPECT_EQ(person->client, QStringLiteral("Jan Nowak-5"));
}

// The contracts behind single figures, row by row, on contracts made for each.
TEST(ContractRegister, ContractsBehindAFigure)
{
    RunEnv env;
    ContractSpec eko; // 1: social economy, new, no area
    eko.size = 5;
    eko.areas = {std::nullopt};
    eko.amount = Money::fromInt(12345) + Money::fromRaw(6700);
    env.loan.addContract(eko);
    ContractSpec old; // 2: first tranche before the period: not new
    old.amount = Money::fromInt(20000);
    old.tranches = std::vector<fixtures::Tranche>{{QDate(2012, 12, 1), Money::fromInt(5000)},
                                                  {QDate(2013, 2, 1), Money::fromInt(15000)}};
    old.postings = std::vector<Posting>{Posting::disbursement(QDate(2012, 12, 1), Money::fromInt(5000)),
                                        Posting::disbursement(QDate(2013, 2, 1), Money::fromInt(15000))};
    old.arrears = {{{2013, 1, 1}, 120}};
    env.loan.addContract(old);
    ContractSpec lostZero; // 3: lost in the period, fully repaid
    lostZero.payoutDate = QDate(2011, 1, 1);
    lostZero.rezerwa = 5;
    lostZero.lossDate = QDate(2013, 5, 1);
    lostZero.postings = std::vector<Posting>{Posting::disbursement(QDate(2011, 1, 1), Money::fromInt(10000)),
                                             Posting::repayment(QDate(2012, 1, 1), Money::fromInt(10000))};
    env.loan.addContract(lostZero);

    ASSERT_EQ(env.import("01/2013", "06/2013").result, import::ImportResult::New);
    const std::vector<data::RegisterRow> reg = env.reg();
    ASSERT_EQ(reg.size(), 3u);

    auto behind = [&](const char* field) {
        QStringList out;
        for (const data::BehindRow& b : data::contractsBehind(reg, QString::fromLatin1(field)))
            out << QStringLiteral("%1:%2").arg(b.contract->id).arg(b.amount.toPlainString());
        return out;
    };
    EXPECT_EQ(behind("Jvl_ek"), QStringList{"1:12345.67"});
    EXPECT_EQ(behind("Jvl_in"), QStringList{"1:12345.67"}) << "social economy is one of Inne";
    EXPECT_EQ(behind("Jvl_r"), (QStringList{"1:12345.67", "1:12345.67"})) << "the block sum adds it twice";
    EXPECT_EQ(behind("Jvl_mik"), QStringList{}) << "the old loan does not count";
    EXPECT_EQ(behind("Jvw_mik"), QStringList{"2:15000"}) << "but adds its payout in the period";
    EXPECT_EQ(behind("l_miej"), QStringList{});
    EXPECT_EQ(behind("Jvl_10_30"), QStringList{"1:12345.67"});
    EXPECT_EQ(behind("Jvw_10_30"), (QStringList{"1:12345.67", "2:15000"}));
    EXPECT_EQ(behind("Jvl_poz_akt"), (QStringList{"1:12345.67", "2:20000"}));
    EXPECT_EQ(behind("Jvw_po_180"), QStringList{"2:20000"});
    EXPECT_EQ(behind("Jvl_splac_term"), QStringList{"1:12345.67"});
    EXPECT_EQ(behind("Jv_poz_strac"), QStringList{}) << "nothing left to lose";
    EXPECT_TRUE(reg[2].lost);
    EXPECT_EQ(reg[2].balance, Money());
    EXPECT_FALSE(reg[2].payout.has_value());
    EXPECT_EQ(reg[0].errors, QStringList{"Brak obszaru"});
    EXPECT_EQ(reg[0].categoryLabel(data::Typ), QStringLiteral("Ekonom. społ."));
    EXPECT_EQ(reg[1].arrearsDays, 120);
    EXPECT_EQ(reg[1].activeLostText(), QStringLiteral("aktywna, opóźnienie powyżej 90 dni"));

    EXPECT_THROW(data::contractsBehind(reg, QStringLiteral("Jvl_wspol_strat")), data::UnknownField);
    EXPECT_THROW(data::contractsBehind(reg, QStringLiteral("e_nazwa")), data::UnknownField);
    EXPECT_FALSE(data::registerField(QStringLiteral("Jvl_mikro")).has_value());
    EXPECT_EQ(data::registerField(QStringLiteral("Jvl_po_180"))->valueTwin, QStringLiteral("Jvw_po_180"));
}

TEST(ContractRegister, OverwritingReplacesTheRegisterAndOtherPeriodsKeepTheirs)
{
    RunEnv env;
    env.loan.addContract(ContractSpec{});
    ASSERT_EQ(env.import("01/2013", "06/2013").result, import::ImportResult::New);
    ContractSpec second;
    second.payoutDate = QDate(2013, 8, 1);
    env.loan.addContract(second);
    ASSERT_EQ(env.import("07/2013", "12/2013").result, import::ImportResult::New);
    EXPECT_EQ(env.reg().size(), 2u);

    env.loan.addContract(ContractSpec{});
    env.prompter.setAnswers({true});
    ASSERT_EQ(env.import("01/2013", "06/2013").result, import::ImportResult::Overwritten);
    EXPECT_EQ(env.reg().size(), 2u) << "the first half-year: its two loans, once each";
    EXPECT_EQ(expectEveryFigure(env) > 0, true);
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, count(*) from REJESTR_UMOW group by ID_OK order by 1")),
              (QStringList{"2|2", "3|2"}));
}

// A database from before the register (the upgrade not run yet) gets its table from the import,
// which then stores the register like any other.
TEST(ContractRegister, ImportIntoADatabaseWithoutTheTableMakesIt)
{
    RunEnv env;
    env.s.db.reporting().commit();
    env.s.db.ksu.executeImmediate(QStringLiteral("DROP TABLE REJESTR_UMOW"));
    env.s.db.reporting().start();
    ASSERT_FALSE(data::hasRegisterTable(env.s.db.reporting()));
    env.loan.addContract(ContractSpec{});
    ASSERT_EQ(env.import("01/2013", "06/2013").result, import::ImportResult::New);
    std::vector<data::RegisterRow> reg = env.reg();
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].client, QStringLiteral("Firma 1"));

    // A name longer than the column is cut, not refused (an import must not fail on it).
    reg[0].client = QString(300, QChar(u'Ż'));
    data::storeRegister(env.s.db.reporting(), env.shown.period.currentId, reg);
    EXPECT_EQ(env.reg()[0].client, QString(250, QChar(u'Ż')));
}

// A period without loans gets an empty register, told from none: on a current database, on one
// from before the register and on one whose register table comes from before the list of stored
// registers. Imported again, it keeps one.
TEST(ContractRegister, APeriodWithoutLoansHasAnEmptyRegisterOnEveryDatabase)
{
    struct Shape {
        const char* name;
        std::vector<const char*> drop;
    };
    for (const Shape& shape :
         {Shape{"current", {}}, Shape{"beforeTheRegister", {"REJESTR_UMOW_OKRESY", "REJESTR_UMOW"}},
          Shape{"beforeTheList", {"REJESTR_UMOW_OKRESY"}}}) {
        SCOPED_TRACE(shape.name);
        RunEnv env;
        env.s.db.reporting().commit();
        for (const char* table : shape.drop)
            env.s.db.ksu.executeImmediate(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
        env.s.db.reporting().start();
        ContractSpec later; // the fund's only loan comes after the period
        later.payoutDate = QDate(2014, 3, 1);
        env.loan.addContract(later);
        ASSERT_EQ(env.import("01/2013", "06/2013").result, import::ImportResult::New);
        fb::Transaction& tr = env.s.db.reporting();
        std::optional<std::vector<data::RegisterRow>> reg = data::storedRegister(tr, env.shown.period.currentId);
        ASSERT_TRUE(reg.has_value());
        EXPECT_TRUE(reg->empty());
        EXPECT_EQ(data::periodsWithRegister(tr), std::vector<int>{env.shown.period.currentId});
        env.prompter.setAnswers({true});
        ASSERT_EQ(env.import("01/2013", "06/2013").result, import::ImportResult::Overwritten);
        reg = data::storedRegister(tr, env.shown.period.currentId);
        ASSERT_TRUE(reg.has_value());
        EXPECT_TRUE(reg->empty());
        EXPECT_EQ(env.rows(QStringLiteral("select ID_OK from REJESTR_UMOW_OKRESY")),
                  QStringList{QString::number(env.shown.period.currentId)});
        // A period of an older version, with neither rows nor the note, still has none.
        env.ksu(QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (99,'2011-01-01','2011-12-31',1)"));
        EXPECT_FALSE(data::storedRegister(tr, 99).has_value());
    }
}

// Generated funds of thousands of contracts, several periods each.
class GeneratedFund : public ::testing::TestWithParam<const char*> {
public:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        bench::GeneratorOptions o;
        o.seed = 7;
        o.contracts = 3000;
        o.quiet = true;
        path_ = dir_->filePath(QStringLiteral("fundusz.fdb"));
        bench::generateLoanDatabase(path_, o);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    static QString path_;
    static QTemporaryDir* dir_;
};
QString GeneratedFund::path_;
QTemporaryDir* GeneratedFund::dir_ = nullptr;

TEST_P(GeneratedFund, RegisterReproducesEveryFigure)
{
    RunEnv env;
    fb::ConnectParams p;
    p.path = path_;
    p.user = QStringLiteral("SYSDBA");
    env.s.db.attachTarvo(p);
    const QString span = QString::fromLatin1(GetParam());
    const QByteArray from = span.left(7).toLatin1(), to = span.mid(8).toLatin1();
    const import::ImportOutcome out = env.import(from.constData(), to.constData());
    ASSERT_EQ(out.result, import::ImportResult::New);
    EXPECT_GE(env.reg().size(), 1000u);
    EXPECT_GE(expectEveryFigure(env), int(data::registerFields().size()) - 4);
    expectErrorsAsReported(env, out.errors);
}

INSTANTIATE_TEST_SUITE_P(Periods, GeneratedFund, ::testing::Values("01/2013-12/2013", "04/2011-06/2011"));
