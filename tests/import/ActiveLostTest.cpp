// Active, overdue, terminated and lost loans at the period end: which contract lands where, the
// loss ratio, the window fields, the AKT_STR row and the report section.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>

#include <cstdio>

#include "core/Catalogue.h"
#include "data/PeriodRows.h"
#include "import/ActiveLost.h"
#include "import/ImportReport.h"
#include "import/ImportTestEnv.h"

using fixtures::Arrears;
using fixtures::ContractSpec;
using fixtures::money;
using fixtures::Posting;

namespace {
// The run's environment and the import report document the step writes into.
struct Env : importtest::Env {
    core::Document reportDoc;
};
} // namespace

namespace {

// Period of every test: 2013-01-01 .. 2013-06-30 (the Env default).
const QDate kEnd(2013, 6, 30);

QString dec(QString s)
{
    return s.replace(u'.', core::localeDecimalSeparator());
}

// The grid as "c0|c1" lines.
QStringList grid(const core::Document& doc)
{
    QStringList out;
    for (int r = 0; r < doc.rowCount(); ++r)
        out << doc.cell(0, r) + u'|' + doc.cell(1, r);
    return out;
}

// Contracts listed under a section heading, up to its "Razem" row.
QStringList listed(const core::Document& doc, const QString& heading)
{
    QStringList out;
    int r = 0;
    while (r < doc.rowCount() && doc.cell(1, r) != heading)
        ++r;
    for (++r; r < doc.rowCount() && doc.cell(0, r) != QStringLiteral("Razem"); ++r)
        out << doc.cell(0, r);
    return out;
}

const QString kActiveH = QStringLiteral("Kwota pożyczki aktywnej");
const QString kOnTimeH = QStringLiteral("Kwota pożyczki spłacanej terminowo");
const QString k31H = QStringLiteral("Kwota pożyczki o opóźnieniu w spłacie 31-90 dni");
const QString k90H = QStringLiteral("Kwota pożyczki o opóźnieniu w spłacie 90 dni");
const QString kTermH = QStringLiteral("Kwota pożyczki wypowiedzianej");
const QString kLostH = QStringLiteral("Kwota pożyczki straconej");

// The step as the import runs it, its report section written into the session's document.
import::ActiveLostFigures computeActiveLost(Env& env, int* next = nullptr){
    const import::ActiveLostResult r = import::computeActiveLost(env.s.db.loanAccounting(), env.shown.period.period,
                                                                 env.progress);
const int row = import::writeActiveLostSection(env.reportDoc, r, env.shown.period.period, QDateTime::currentDateTime());
if (next)
    *next = row;
return r.figures;
} // namespace

// ... and its figures shown in the tab and stored, as the run does.
int importActiveLost(Env& env)
{
    int next = 0;
    const import::ActiveLostFigures f = computeActiveLost(env, &next);
    import::fillActiveLostFields(env.shown.sheet, f);
    data::insertActiveLost(env.s.db.reporting(), env.shown.period.currentId, env.shown.sheet);
    env.s.db.commitReporting();
    env.progress.setValue(40);
    return next;
}

} // namespace

// One contract of 10000 (unless the case changes it) and the sections that list it.
struct PlaceCase {
    const char* name;
    void (*setup)(ContractSpec&);
    QStringList sections; // headings of the sections that list the contract
    double balance = 10000;
};

void PrintTo(const PlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, ContractLandsInItsSections)
{
    Env env;
    ContractSpec c;
    GetParam().setup(c);
    env.loan.addContract(c);

    const import::ActiveLostFigures f = computeActiveLost(env);

    for (const QString& h : {kActiveH, kOnTimeH, k31H, k90H, kTermH, kLostH})
        EXPECT_EQ(listed(env.reportDoc, h), GetParam().sections.contains(h) ? QStringList{"1"} : QStringList{})
            << h.toStdString();
    const double b = GetParam().balance;
    const auto in = [&](const QString& h) { return GetParam().sections.contains(h); };
    EXPECT_EQ(f.activeCount, in(kActiveH) ? 1 : 0);
    EXPECT_DOUBLE_EQ(f.activeValue, in(kActiveH) ? b : 0);
    EXPECT_EQ(f.onTimeCount, in(kOnTimeH) ? 1 : 0);
    EXPECT_EQ(f.late31to90Count, in(k31H) ? 1 : 0);
    EXPECT_EQ(f.lateOver90Count, in(k90H) ? 1 : 0);
    EXPECT_DOUBLE_EQ(f.lateOver90Value, in(k90H) ? b : 0);
    EXPECT_EQ(f.terminatedCount, in(kTermH) ? 1 : 0);
    EXPECT_DOUBLE_EQ(f.terminatedValue, in(kTermH) ? b : 0);
    EXPECT_EQ(f.lostCount, in(kLostH) ? 1 : 0);
    EXPECT_DOUBLE_EQ(f.lostValue, in(kLostH) ? b : 0);
    // every active contract is in exactly one arrears band
    EXPECT_EQ(f.activeCount, f.onTimeCount + f.late31to90Count + f.lateOver90Count);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, Placement, ::testing::Values(
    PlaceCase{"Arrears30", [](ContractSpec& c) { c.arrears = {{{2013, 1, 1}, 30}}; }, {kActiveH, kOnTimeH}},
    PlaceCase{"Arrears31", [](ContractSpec& c) { c.arrears = {{{2013, 1, 1}, 31}}; }, {kActiveH, k31H}},
    PlaceCase{"Arrears90", [](ContractSpec& c) { c.arrears = {{{2013, 1, 1}, 90}}; }, {kActiveH, k31H}},
    PlaceCase{"Arrears91", [](ContractSpec& c) { c.arrears = {{{2013, 1, 1}, 91}}; }, {kActiveH, k90H}},
    PlaceCase{"NoArrearsAnswer", [](ContractSpec&) {}, {kActiveH, kOnTimeH}},
    PlaceCase{"ArrearsNullDays", [](ContractSpec& c) { c.arrears = {{{2013, 1, 1}, std::nullopt}}; }, {kActiveH, kOnTimeH}},
    // the arrears are asked at the end of the last day, not at its start nor later
    PlaceCase{"ArrearsOnLastDay", [](ContractSpec& c) { c.arrears = {{{2013, 1, 1}, 5}, {kEnd, 200}}; }, {kActiveH, k90H}},
    PlaceCase{"ArrearsAfterEnd", [](ContractSpec& c) { c.arrears = {{{2013, 7, 1}, 200}}; }, {kActiveH, kOnTimeH}},
    PlaceCase{"LostOnLastDay", [](ContractSpec& c) { c.rezerwa = 5; c.lossDate = kEnd; }, {kActiveH, kOnTimeH, kLostH}},
    PlaceCase{"LostOnFirstDay", [](ContractSpec& c) { c.rezerwa = 5; c.lossDate = QDate(2013, 1, 1); }, {kLostH}},
    PlaceCase{"LostAfterEnd", [](ContractSpec& c) { c.rezerwa = 5; c.lossDate = QDate(2013, 7, 1); }, {kActiveH, kOnTimeH}},
    PlaceCase{"LostBeforeStart", [](ContractSpec& c) { c.rezerwa = 5; c.lossDate = QDate(2012, 12, 31); }, {}},
    PlaceCase{"LostWithoutDate", [](ContractSpec& c) { c.rezerwa = 5; }, {kLostH}},
    PlaceCase{"ReserveOtherThan5", [](ContractSpec& c) { c.rezerwa = 3; c.lossDate = QDate(2013, 3, 1); }, {kActiveH, kOnTimeH}},
    PlaceCase{"Terminated4", [](ContractSpec& c) { c.rozliczony = QStringLiteral("4"); }, {kTermH}},
    PlaceCase{"UnderCollection", [](ContractSpec& c) { c.rozliczony = QStringLiteral("Win"); }, {kTermH}},
    PlaceCase{"TerminatedAndLost", [](ContractSpec& c) { c.rozliczony = QStringLiteral("Win"); c.rezerwa = 5;
                                                         c.lossDate = QDate(2013, 2, 1); }, {kTermH, kLostH}},
    PlaceCase{"SettledNull", [](ContractSpec& c) { c.rozliczony = std::nullopt; }, {}},
    // rozliczony compares as SQL text: trailing blanks do not count, letter case does
    PlaceCase{"UnderCollectionPadded", [](ContractSpec& c) { c.rozliczony = QStringLiteral("Win  "); }, {kTermH}},
    PlaceCase{"Terminated4Padded", [](ContractSpec& c) { c.rozliczony = QStringLiteral("4 "); }, {kTermH}},
    PlaceCase{"SettledLowerCaseWin", [](ContractSpec& c) { c.rozliczony = QStringLiteral("win"); }, {kActiveH, kOnTimeH}},
    PlaceCase{"SettledNullLostInPeriod", [](ContractSpec& c) { c.rozliczony = std::nullopt; c.rezerwa = 5;
                                                              c.lossDate = QDate(2013, 4, 1); }, {kLostH}},
    PlaceCase{"RepaidInFull", [](ContractSpec& c) { c.postings = std::vector<Posting>{
        Posting::disbursement({2013, 1, 15}, money(10000)), Posting::repayment({2013, 6, 30}, money(10000))}; }, {}},
    PlaceCase{"RepaidAfterEnd", [](ContractSpec& c) { c.postings = std::vector<Posting>{
        Posting::disbursement({2013, 1, 15}, money(10000)), Posting::repayment({2013, 7, 1}, money(10000))}; },
        {kActiveH, kOnTimeH}},
    PlaceCase{"PaidOutAfterEnd", [](ContractSpec& c) { c.payoutDate = QDate(2013, 7, 1); }, {}},
    // balances count capital accounts (types 1 and 2) only
    PlaceCase{"OverdueAccountCounts", [](ContractSpec& c) { c.postings = std::vector<Posting>{
        Posting::disbursement({2013, 1, 15}, money(1000)), {{2013, 2, 1}, money(500), {}, "PK", QString(), 2},
        {{2013, 2, 1}, money(700), {}, "PK", QString(), 3}}; }, {kActiveH, kOnTimeH}, 1500}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

namespace {

// 1 on time, 2 late 31-90, 3 late over 90, 4 terminated, 5 lost in the period, 6 lost without a
// date with a negative balance (no row in the lost section, yet part of the value ratio).
void addMixedBook(fixtures::LoanDb& db)
{
    ContractSpec c;
    c.amount = money(10000);
    db.addContract(c);
    c.amount = money(2500.5);
    c.arrears = {{{2013, 1, 1}, 45}};
    db.addContract(c);
    c.amount = money(3000);
    c.arrears = {{{2013, 1, 1}, 120}};
    db.addContract(c);
    c.arrears = {};
    c.amount = money(4000);
    c.rozliczony = QStringLiteral("4");
    db.addContract(c);
    c.rozliczony = QStringLiteral("N");
    c.amount = money(1500);
    c.rezerwa = 5;
    c.lossDate = QDate(2013, 3, 1);
    db.addContract(c);
    c.lossDate = std::nullopt;
    c.postings = std::vector<Posting>{Posting::disbursement({2012, 5, 1}, money(1000)),
                                      Posting::repayment({2013, 2, 1}, money(1200))};
    db.addContract(c);
}

} // namespace

TEST(ActiveLost, ReportSectionLayout)
{
    Env env;
    addMixedBook(env.loan);
    env.reportDoc.setCell(5, 60, QStringLiteral("z poprzedniego importu"));

    int next = -1;
    const import::ActiveLostFigures f = computeActiveLost(env, &next);

    const QStringList expected{"Nr umowy|" + kActiveH,
                               "1|10000",
                               "2|" + dec("2500.5"),
                               "3|3000",
                               "Razem|" + dec("15500.5"),
                               "|",
                               "|",
                               "Nr umowy|" + kOnTimeH,
                               "1|10000",
                               "Razem|10000",
                               "|",
                               "|",
                               "Nr umowy|" + k31H,
                               "2|" + dec("2500.5"),
                               "Razem|" + dec("2500.5"),
                               "|",
                               "|",
                               "Nr umowy|" + k90H,
                               "3|3000",
                               "Razem|3000",
                               "|",
                               "|",
                               "Nr umowy|" + kTermH,
                               "4|4000",
                               "Razem|4000",
                               "|",
                               "|",
                               "Nr umowy|" + kLostH,
                               "5|1500",
                               "Razem|1500",
                               "|",
                               "|",
                               "|Współczynnik strat w danym okresie",
                               "|Liczba",
                               "dzielna|1",
                               "dzielnik|3",
                               "Wynik|" + dec("33.33") + "%",
                               "|Wartość",
                               "dzielna|1300",
                               "dzielnik|" + dec("15500.5"),
                               "Wynik|" + dec("8.39"),
                               "|",
                               "|",
                               "|Współczynnik strat w całym okresie"};
    ASSERT_EQ(core::localeDecimalSeparator(), u',');
    EXPECT_EQ(grid(env.reportDoc), expected);
    EXPECT_EQ(env.reportDoc.columnCount(), 2);
    EXPECT_EQ(next, 29 + 18);

    const QStringList header = env.reportDoc.headerLines();
    ASSERT_EQ(header.size(), 3);
    EXPECT_EQ(header[0], QStringLiteral("Umowy o pożyczkach aktywnych od '2013-01-01' do '2013-06-30'"));
    EXPECT_TRUE(header[1].startsWith(QStringLiteral("Data importowania: "))) << header[1].toStdString();
    EXPECT_EQ(header[2], QStringLiteral("Wersja programu: Prog 1.16.5"));

    EXPECT_EQ(f.activeCount, 3);
    EXPECT_DOUBLE_EQ(f.activeValue, 15500.5);
    EXPECT_EQ(f.onTimeCount + f.late31to90Count + f.lateOver90Count, f.activeCount);
    EXPECT_DOUBLE_EQ(f.onTimeValue + f.late31to90Value + f.lateOver90Value, f.activeValue);
    EXPECT_NEAR(f.lossRatioByCount, 100.0 / 3.0, 1e-12);
    EXPECT_NEAR(f.lossRatioByValue, 1300 / 15500.5 * 100, 1e-12); // S7 includes the -200 of contract 6
}

TEST(ActiveLost, ImportFillsFieldsStoresTheRowAndReportsProgress)
{
    Env env;
    addMixedBook(env.loan);
    env.setPeriod({2013, 1, 1}, {2013, 6, 30}, 7, 6);

    const int next = importActiveLost(env);
    EXPECT_EQ(next, 47);

    const core::PeriodSheet& sh = env.shown.sheet;
    EXPECT_EQ(sh.countOrZero("Jvl_poz_akt"), 3);
    EXPECT_EQ(sh.valueOrZero("Jvw_poz_akt"), money(15500.5));
    EXPECT_EQ(sh.valueOrZero("Jv_poz_strac"), money(1500));
    EXPECT_EQ(sh.valueOrZero("Jvl_wspol_strat"), money(33.33));
    EXPECT_EQ(sh.valueOrZero("Jvw_wspol_strat"), money(8.39));

    EXPECT_EQ(env.rows("select ID_OK,PA_L,PA_W,ST_L,ST_W,PO_31_180_L,PO_31_180_W,PO_180_L,PO_180_W,PW_L,PW_W,PS_L,"
                       "PS_W,WSDO_L,WSDO_W from AKT_STR"),
              QStringList{"7|3|15500.5|1|10000|1|2500.5|1|3000|1|4000|1|1500|33.33|8.39"});
    EXPECT_EQ(env.progress.values, (std::vector<int>{13, 17, 21, 25, 29, 32, 36, 40}));
    EXPECT_GT(env.progress.pulses, 0);
}

TEST(ActiveLost, NoActiveContractsGiveZeroRatios)
{
    Env env;
    ContractSpec c;
    c.rezerwa = 5; // lost in every period, never active
    env.loan.addContract(c);

    const int next = importActiveLost(env);

    const core::Document& doc = env.reportDoc;
    // five empty sections of a heading and "Razem" 4 rows apart, then the lost section with its
    // contract: its "Razem" row is R = 22
    EXPECT_EQ(doc.cell(0, 1) + u'|' + doc.cell(1, 1), QStringLiteral("Razem|0"));
    EXPECT_EQ(doc.cell(1, 4), kOnTimeH);
    EXPECT_EQ(doc.cell(1, 20), kLostH);
    EXPECT_EQ(doc.cell(0, 21) + u'|' + doc.cell(1, 21), QStringLiteral("1|10000"));
    const int r = 22;
    EXPECT_EQ(doc.cell(0, r) + u'|' + doc.cell(1, r), QStringLiteral("Razem|10000"));
    EXPECT_EQ(doc.cell(0, r + 5) + u'|' + doc.cell(1, r + 5), QStringLiteral("dzielna|1"));
    EXPECT_EQ(doc.cell(0, r + 6) + u'|' + doc.cell(1, r + 6), QStringLiteral("dzielnik|0"));
    EXPECT_EQ(doc.cell(0, r + 7) + u'|' + doc.cell(1, r + 7), QStringLiteral("Wynik|0%"));
    EXPECT_EQ(doc.cell(0, r + 9) + u'|' + doc.cell(1, r + 9), QStringLiteral("dzielna|10000"));
    EXPECT_EQ(doc.cell(0, r + 10) + u'|' + doc.cell(1, r + 10), QStringLiteral("dzielnik|0"));
    EXPECT_EQ(doc.cell(0, r + 11) + u'|' + doc.cell(1, r + 11), QStringLiteral("Wynik|0"));
    EXPECT_EQ(next, r + 18);
    EXPECT_EQ(env.rows("select PA_L,PA_W,PS_L,PS_W,WSDO_L,WSDO_W from AKT_STR"), QStringList{"0|0|1|10000|0|0"});
}

TEST(ActiveLost, EmptyBookStillWritesEverySection)
{
    Env env;
    int next = 0;
    const import::ActiveLostFigures f = computeActiveLost(env, &next);
    EXPECT_EQ(f.activeCount, 0);
    EXPECT_EQ(f.lossRatioByCount, 0);
    EXPECT_EQ(f.lossRatioByValue, 0);
    const core::Document& doc = env.reportDoc;
    for (int section = 0; section < 6; ++section) {
        EXPECT_EQ(doc.cell(0, section * 4), QStringLiteral("Nr umowy"));
        EXPECT_EQ(doc.cell(0, section * 4 + 1) + u'|' + doc.cell(1, section * 4 + 1), QStringLiteral("Razem|0"));
    }
    const int r = 21;
    EXPECT_EQ(doc.cell(1, r + 7), QStringLiteral("0%"));
    EXPECT_EQ(doc.cell(1, r + 11), QStringLiteral("0"));
    EXPECT_EQ(doc.cell(1, r + 14), QStringLiteral("Współczynnik strat w całym okresie"));
    EXPECT_EQ(doc.rowCount(), r + 15);
    EXPECT_EQ(next, r + 18);
}

TEST(ActiveLost, ArrearsAreAskedOncePerActiveContract)
{
    Env env;
    for (int i = 0; i < 4; ++i) {
        ContractSpec c;
        c.arrears = {{{2013, 1, 1}, 20 + 30 * i}}; // 20, 50, 80, 110 days
        env.loan.addContract(c);
    }
    ContractSpec terminated;
    terminated.rozliczony = QStringLiteral("4");
    env.loan.addContract(terminated);
    // The stand-in notes every call in a table of this test's own.
    fb::Database& db = env.loan.database();
    db.executeImmediate(QStringLiteral("create table fx_calls (idumowy integer)"));
    db.executeImmediate(QStringLiteral(
        "alter procedure zaleglosci_aktualne (typ integer, idumowy integer, na_dzien timestamp, opcja integer) "
        "returns (dni integer) as begin insert into fx_calls values (:idumowy); "
        "for select first 1 z.dni from fx_zaleglosci z where z.idumowy = :idumowy and z.od_dnia <= :na_dzien "
        "order by z.od_dnia desc into :dni do suspend; end"));
    env.s.db.reconnectTarvo();

    const import::ActiveLostFigures f = computeActiveLost(env);
    EXPECT_EQ(f.onTimeCount, 1);
    EXPECT_EQ(f.late31to90Count, 2);
    EXPECT_EQ(f.lateOver90Count, 1);

    fb::Query q(env.s.db.loanAccounting(),
                QStringLiteral("select idumowy, count(*) from fx_calls group by idumowy order by idumowy"));
    q.execute();
    QStringList calls;
    while (q.next())
        calls << q.text(0) + u'x' + q.text(1);
    EXPECT_EQ(calls, (QStringList{"1x1", "2x1", "3x1", "4x1"}));
}

// A procedure that answers the days as a decimal (NUMERIC): rounded to whole days, so 30.6 days
// is late, 30.4 on time. The answers come from a table of this test's own.
TEST(ActiveLost, DecimalArrearsAnswerIsRoundedToWholeDays)
{
    struct Case {
        const char* days;
        QString section;
    };
    const std::vector<Case> cases{
        {"30.4", kOnTimeH}, {"30.5", k31H}, {"30.6", k31H}, {"90.49", k31H}, {"90.5", k90H}, {"-0.6", kOnTimeH},
    };
    Env env;
    fb::Database& db = env.loan.database();
    db.executeImmediate(QStringLiteral("create table fx_dni (idumowy integer, dni numeric(15,2))"));
    for (size_t i = 0; i < cases.size(); ++i) {
        const int id = env.loan.addContract({});
        env.loan.execute(
            QStringLiteral("insert into fx_dni values (%1, %2)").arg(id).arg(QLatin1String(cases[i].days)));
    }
    db.executeImmediate(QStringLiteral(
        "alter procedure zaleglosci_aktualne (typ integer, idumowy integer, na_dzien timestamp, opcja integer) "
        "returns (dni numeric(15,2)) as begin "
        "for select dni from fx_dni where idumowy = :idumowy into :dni do suspend; end"));
    env.s.db.reconnectTarvo();

    computeActiveLost(env);

    for (size_t i = 0; i < cases.size(); ++i) {
        const QString id = QString::number(i + 1);
        for (const QString& h : {kOnTimeH, k31H, k90H})
            EXPECT_EQ(listed(env.reportDoc, h).contains(id), h == cases[i].section)
                << cases[i].days << " days, " << h.toStdString();
    }
}

// Every section lists its contracts by ascending number (2 before 10), whatever order they
// were entered in.
TEST(ActiveLost, SectionsListContractsInAscendingNumericOrder)
{
    Env env;
    auto add = [&](int id, void (*setup)(ContractSpec&)) {
        ContractSpec c;
        c.id = id;
        setup(c);
        env.loan.addContract(c);
    };
    const auto plain = [](ContractSpec&) {};
    const auto late = [](ContractSpec& c) { c.arrears = {{{2013, 1, 1}, 60}}; };
    const auto terminated = [](ContractSpec& c) { c.rozliczony = QStringLiteral("Win"); };
    const auto lost = [](ContractSpec& c) { c.rezerwa = 5; };
    add(100, plain);
    add(20, late);
    add(9, plain);
    add(3, late);
    add(31, terminated);
    add(4, terminated);
    add(1000, lost);
    add(7, lost);

    computeActiveLost(env);

    const core::Document& doc = env.reportDoc;
    EXPECT_EQ(listed(doc, kActiveH), (QStringList{"3", "9", "20", "100"}));
    EXPECT_EQ(listed(doc, kOnTimeH), (QStringList{"9", "100"}));
    EXPECT_EQ(listed(doc, k31H), (QStringList{"3", "20"}));
    EXPECT_EQ(listed(doc, kTermH), (QStringList{"4", "31"}));
    EXPECT_EQ(listed(doc, kLostH), (QStringList{"7", "1000"}));
}

// Postings on accounts that belong to no contract (a number without an umowy row, or none at
// all) count nowhere: not as active, terminated or lost, nor in the value ratio's numerator.
TEST(ActiveLost, AccountsWithoutAContractCountNowhere)
{
    Env env;
    env.loan.addContract({}); // 1: active, 10000
    ContractSpec lost;
    lost.rezerwa = 5;
    lost.amount = money(2000);
    env.loan.addContract(lost); // 2: lost, 2000
    env.loan.execute(QStringLiteral("insert into stan (idstan,nrumowy,konto) values (9001,777,'1401')"));
    env.loan.execute(QStringLiteral("insert into stan (idstan,nrumowy,konto) values (9002,null,'1402')"));
    for (int stan : {9001, 9002})
        env.loan.execute(QStringLiteral("insert into dekret (iddekretu,idstanu,kwota_wn,kwota_ma,datadekretu,koddok) "
                                        "values (%1,%1,5000,0,'2013-02-01','WY')")
                             .arg(stan));

    const import::ActiveLostFigures f = computeActiveLost(env);

    EXPECT_EQ(listed(env.reportDoc, kActiveH), QStringList{"1"});
    EXPECT_EQ(listed(env.reportDoc, kLostH), QStringList{"2"});
    EXPECT_DOUBLE_EQ(f.activeValue, 10000);
    EXPECT_EQ(f.terminatedCount, 0);
    EXPECT_DOUBLE_EQ(f.lostValue, 2000);
    EXPECT_DOUBLE_EQ(f.lossRatioByValue, 20);
}

TEST(ActiveLost, MissingArrearsProcedureFailsBeforeAnythingIsStored)
{
    Env env;
    env.loan.addContract({});
    env.loan.database().executeImmediate(QStringLiteral("drop procedure zaleglosci_aktualne"));
    env.s.db.reconnectTarvo();
    EXPECT_THROW(importActiveLost(env), fb::Error);
    EXPECT_EQ(env.rows("select count(*) from AKT_STR"), QStringList{"0"});
    EXPECT_FALSE(env.shown.sheet.count("Jvl_poz_akt").has_value());
}

// On a generated database (tarvors-bench generate) named by TARVORS_BIG_LOAN_DB: the whole
// computation within a bound that the per-posting index plans miss by minutes.
TEST(ActiveLost, LargeDatabase)
{
    const QString path = qEnvironmentVariable("TARVORS_BIG_LOAN_DB");
    if (path.isEmpty()) {
        GTEST_SKIP() << "TARVORS_BIG_LOAN_DB not set";
    }
    Env env;
    fb::ConnectParams p;
    p.path = path;
    p.user = QStringLiteral("SYSDBA");
    env.s.db.attachTarvo(p);
    env.setPeriod({2013, 1, 1}, {2013, 6, 30}, 1, 0);
    QElapsedTimer t;
    t.start();
    const import::ActiveLostFigures f = computeActiveLost(env);
    const qint64 ms = t.elapsed();
    std::printf("active %d, terminated %d, lost %d in %lld ms\n", f.activeCount, f.terminatedCount, f.lostCount,
                static_cast<long long>(ms));
    EXPECT_GT(f.activeCount, 0);
    EXPECT_EQ(f.activeCount, f.onTimeCount + f.late31to90Count + f.lateOver90Count);
    EXPECT_LT(ms, 120000);
}

// The report's number texts follow the user's locale: these tests run in a Polish one, where
// the separator is a comma and a per-contract amount must not keep the database's point.

// Every balance statement reads dekret once, in storage order, and sums the postings per account
// before they meet any other table: neither the date index nor a lookup or hash probe per posting
// (on a real fund each costs many times the scan itself).
TEST(ActiveLost, PostingStatementsScanPostingsOnce)
{
    Env env;
    env.loan.addContract({});
    fb::Database& db = env.s.db.tarvo;
    for (const QString& sql : import::postingStatements()) {
        fb::Transaction tr(db);
        fb::Query q(tr, sql);
        const QDate end(2013, 6, 30);
        q.bindDate(0, end).bindDate(1, sql.contains(QStringLiteral(":d2")) ? QDate(2013, 1, 1) : end).bindDate(2, end);
        q.execute(); // prepared and open: the monitoring tables show its plan

        fb::Transaction mon(db); // a fresh monitoring snapshot
        fb::Query m(mon, QStringLiteral("select mon$sql_text, mon$explained_plan from mon$statements "
                                        "where mon$attachment_id = current_connection"));
        m.execute();
        const auto bare = [](QString t) {
            t = t.trimmed();
            if (t.endsWith(u';'))
                t.chop(1);
            return t.trimmed();
        };
        QString plan;
        const QString text = bare(fb::rewriteParameters(sql, nullptr));
        while (m.next())
            if (bare(m.text(0)) == text)
                plan = m.text(1);
        ASSERT_FALSE(plan.isEmpty()) << sql.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("IX_DEKRET"))) << plan.toStdString();

        // The steps above the scan of dekret, nearest first: filters and sorts, then the sum.
        const QStringList lines = plan.split(u'\n');
        const QRegularExpression scan(QStringLiteral("Table \"DEKRET\" as \"[^\"]*\" Full Scan"));
        int at = -1;
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(scan)) {
                EXPECT_EQ(at, -1) << "dekret read twice:\n" << plan.toStdString();
                at = i;
            }
        ASSERT_GE(at, 0) << plan.toStdString();
        const auto depth = [](const QString& l) { return l.indexOf(QStringLiteral("->")); };
        QString above;
        for (int i = at - 1, d = depth(lines[at]); i >= 0; --i) {
            if (depth(lines[i]) < 0 || depth(lines[i]) >= d)
                continue;
            d = depth(lines[i]);
            const QString step = lines[i].mid(d + 2).trimmed();
            if (!step.startsWith(QStringLiteral("Filter")) && !step.startsWith(QStringLiteral("Sort"))) {
                above = step;
                break;
            }
        }
        EXPECT_EQ(above.toStdString(), "Aggregate") << plan.toStdString();
    }
}
