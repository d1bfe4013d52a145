// Loan statistics: classification of every loan of the period on each axis, new-loan counting,
// the error rows, the dictionary and disbursement checks, the listings of the import report
// document, the window fields and the POZYCZKI row; and the rewritten sources against the
// one-statement forms they replace.
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <set>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "import/ImportTestEnv.h"
#include "import/LoanStatistics.h"
#include "import/LoanStatisticsSources.h"
#include "data/PeriodRows.h"
#include "import/ImportReport.h"

using namespace import;
using core::Money;
using fixtures::ContractSpec;
using fixtures::money;
using fixtures::PkdCode;
using fixtures::Posting;
using fixtures::Tranche;
using importtest::Env;

// Readable failure output.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Replaces every dot with the locale's decimal separator, so expected texts match what the report
// formats. Call it only on text whose dots are all decimal points; GoldenLayout appends "47.11.Z"
// after the call so the code's dots stay.
QString dec(QString s)
{
    return s.replace(u'.', core::localeDecimalSeparator());
}

// Env with the error report shown recorded; the period is 2013-01-01..2013-06-30.
struct StatsEnv : Env {
    // Counts the runs whose result had anything to report. It is never reset, so a test that runs
    // twice sees the total of both.
    int timesShown = 0;
    core::Document shownDoc; // the error report as shown
    // Cleared at the start of every run, so each run's listings stand alone.
    core::Document reportDoc; // the import report the listings are written into
    // Replaced on every run, whether or not it is shown; the tests read the error rows from here.
    core::Document errorDoc; // the error report as made
    // What the test reads of a run of the step.
    struct Outcome {
        LoanStatistics stats;
        // The number of error rows, without the heading row.
        int errorCount = 0;
        // The number of contracts whose in-period disbursements differ from their loan amount.
        // Each one adds a header line to the error report and makes it shown.
        int disbursementMismatches = 0;
        bool dictionaryFailed = false;
        // Equals hasAnythingToReport(): error rows, a dictionary failure or a mismatch.
        bool errorReportShown = false;
    };
    // The step as the import runs it: computed, its listings written from `row` on, the error
    // report made and shown when it has anything to say, the tab filled and the row stored.
    Outcome run(int row = 0)
    {
        // Only the grid is cleared; a run with `row` above zero leaves rows 0..row-1 empty.
        reportDoc.clearGrid();
        // Classification reads the loan-accounting database for the shown period and reports its
        // progress on the recording progress.
        const StatisticsResult r = computeStatistics(s.db.loanAccounting(), shown.period.period, progress);
        writeStatisticsSection(reportDoc, row, r);
        // The error report is built every run so tests can inspect it even when nothing is shown.
        errorDoc = errorReport(r, shown.period.period);
        // Showing copies the document into shownDoc, as ImportServices::showErrorReport does in
        // Env.
        const bool show = r.hasAnythingToReport();
        if (show) {
            ++timesShown;
            shownDoc = errorDoc;
        }
        // The final 70 in ProgressValuesAndNoFile's expected list comes from this line. The
        // earlier values come from the calls above.
        progress.setValue(70);
        fillStatisticsFields(r.stats, shown.sheet);
        // Stores a POZYCZKI row keyed by currentId (1 in the default period). Every run adds
        // another row, so tests that read POZYCZKI run once per period id.
        data::insertStatistics(s.db.reporting(), shown.period.currentId, shown.sheet);
        // Only counts and flags leave the step; tests that need the rows read errorDoc or
        // reportDoc.
        return {r.stats, int(r.errors.size()), r.disbursementMismatches, r.dictionaryFailed, show};
    }
};

// The document's row as "c0|c1|..." up to its last non-empty cell.
QString rowText(const core::Document& d, int r)
{
    // Every column is read, then trailing empty cells are dropped. An all-empty row gives "",
    // while inner gaps stay, e.g. "2|id|name|amount|||||||Brak obszaru".
    QStringList cells;
    for (int c = 0; c < d.columnCount(); ++c)
        cells << d.cell(c, r);
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells.join(u'|');
}

// Every row from `from` to the end of the document, blank rows included as "", so the separator
// lines of a listing can be compared too.
QStringList rowsFrom(const core::Document& d, int from)
{
    QStringList out;
    for (int r = from; r < d.rowCount(); ++r)
        out << rowText(d, r);
    return out;
}

} // namespace

// --- pure classification rules -------------------------------------------------------------

TEST(AmountBand, ExactAmountsAtTheEdges)
{
    // Each band includes its upper edge: 10000 is band 1 and 10000.01 is band 2, up to 300000.01
    // and 2000000 in band 6. The first case is a tiny raw amount, which still falls in band 1.
    const std::vector<std::pair<Money, int>> cases = {
        {Money::fromRaw(100), 1},       {Money::fromInt(10000), 1},      {*Money::parse("10000.01"), 2},
        {Money::fromInt(30000), 2},     {*Money::parse("30000.01"), 3},  {Money::fromInt(50000), 3},
        {*Money::parse("50000.01"), 4}, {Money::fromInt(120000), 4},     {*Money::parse("120000.01"), 5},
        {Money::fromInt(300000), 5},    {*Money::parse("300000.01"), 6}, {Money::fromInt(2000000), 6},
    };
    // The amount is printed so a failing edge can be found.
    for (const auto& [amount, band] : cases)
        EXPECT_EQ(amountBand(amount), band) << amount.toPlainString().toStdString();
}

// When the division field is a number, it wins and is multiplied by 10: "47" gives 470, "4" gives
// 40, "01" gives 10. Otherwise the subclass digits give the code: "62.01.Z" gives 620, "01.11.Z"
// gives 11, "9" gives 9. Unusable text ("X", "A") or empty fields give 0.
TEST(SectorCode, DivisionWinsElseSubclassDigits)
{
    struct Case {
        const char* podklasa;
        const char* dzial;
        int code;
    };
    const Case cases[] = {
        {"01.11.Z", "47", 470}, {"62.01.Z", "", 620}, {"01.11.Z", "", 11}, {"", "", 0},  {"X", "", 0},
        {"", "A", 0},           {"", "4", 40},        {"", "01", 10},      {"9", "", 9}, {"", "47", 470},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sectorCode(QString::fromUtf8(c.podklasa), QString::fromUtf8(c.dzial)), c.code)
            << c.podklasa << " / " << c.dzial;
}

// Both ends of every range belong to it: 1–39 is agriculture, 41–99 mining, up to 970–999 for
// other activities. 0, negatives and the gap at 40 have no sector.
TEST(SectorOf, RangesBothEndsIncluded)
{
    const std::vector<std::pair<int, std::optional<LoanCategory>>> cases = {
        {0, std::nullopt},  {1, Rolnictwo},      {39, Rolnictwo},     {40, std::nullopt},      {41, Gornictwo},
        {99, Gornictwo},    {100, Przetworstwo}, {349, Przetworstwo}, {350, Energia},          {399, Energia},
        {400, Budownictwo}, {449, Budownictwo},  {450, Handel},       {479, Handel},           {480, Transport},
        {539, Transport},   {540, Uslugi},       {969, Uslugi},       {970, InneDzialalnosci}, {999, InneDzialalnosci},
        {-5, std::nullopt},
    };
    for (const auto& [code, sector] : cases)
        EXPECT_EQ(sectorOf(code), sector) << code;
}

// Days from business start to payout, with fractions. 2012-01-15 to 2013-01-14 is 365 days across
// the leap year, and the extra 12:00 adds 0.5, giving 365.5.
TEST(BusinessAge, DaysWithFractionsAndEmptyDates)
{
    const QDateTime start(QDate(2012, 1, 15), QTime(0, 0));
    EXPECT_DOUBLE_EQ(*businessAgeDays(start, start.addDays(365)), 365.0);
    EXPECT_DOUBLE_EQ(*businessAgeDays(start, start.addDays(366)), 366.0);
    EXPECT_DOUBLE_EQ(*businessAgeDays(start, QDateTime(QDate(2013, 1, 14), QTime(12, 0))), 365.5);
    // An empty payout date counts as day 0 of the platform's calendar: far negative.
    EXPECT_LT(*businessAgeDays(start, std::nullopt), -40000.0);
    // Without a start date there is no age at all, while a missing payout still yields a number.
    EXPECT_FALSE(businessAgeDays(std::nullopt, start).has_value());
    // Day 0 (1899-12-30) and before are not a set date.
    EXPECT_FALSE(businessAgeDays(QDateTime(QDate(1899, 12, 30), QTime(0, 0)), start).has_value());
}

// Each function maps known codes to a text and anything else to one fallback: "niewybrany" for
// gender, "Nieokreślono" for client kind, "Brak obszaru" for area.
TEST(ListingTexts, GenderKindArea)
{
    EXPECT_EQ(genderText(1), QStringLiteral("kobieta"));
    EXPECT_EQ(genderText(2), QStringLiteral("mężczyzna"));
    EXPECT_EQ(genderText(0), QStringLiteral("niewybrany"));
    // Index 5 is the fallback text; indexes 0 to 4 are the known kinds.
    const QStringList kinds = {"NN", "Nowa", "Wznowiono", "Refinansowana", "Kolejna", QStringLiteral("Nieokreślono")};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(clientKindText(i), kinds[i]);
    // Values past the end and below zero both fall back.
    EXPECT_EQ(clientKindText(7), kinds[5]);
    EXPECT_EQ(clientKindText(-1), kinds[5]);
    EXPECT_EQ(areaText(1), QStringLiteral("Miejski"));
    EXPECT_EQ(areaText(2), QStringLiteral("Wiejski"));
    EXPECT_EQ(areaText(3), QStringLiteral("Miejsko-wiejski"));
    EXPECT_EQ(areaText(0), QStringLiteral("Brak obszaru"));
}

// LoanCategory values index core::categories() directly. The sizes must match, and each probed
// value must land on its count column. Energia, for example, maps to DZIAL_LS.
TEST(Categories, EnumFollowsTheCatalogue)
{
    const auto& cats = core::categories();
    // Asserted first so the probes below never index past the catalogue.
    ASSERT_EQ(int(cats.size()), int(kCategoryCount));
    const std::vector<std::pair<LoanCategory, const char*>> probes = {
        {Mikro, "MIKRO_LS"},           {Eko, "EKO_LS"},         {InwestObrotowe, "IO_LS"},
        {Rolnictwo, "RO_LS"},          {Energia, "DZIAL_LS"},   {Uslugi, "US_LS"},
        {InneDzialalnosci, "IN_LS"},   {Band1, "JVL_10"},       {Band6, "JVL_300"},
        {Rozpoczynajacy, "S_PRZP_LS"}, {InnaPlec, "PL_POZ_LS"}, {Kolejny, "RK_KOL_LS"},
        {Wiejski, "MZ_WIEJ_LS"},       {Miejski, "MZ_MIEJ_LS"},
    };
    for (const auto& [c, column] : probes)
        EXPECT_EQ(cats[c].countColumn, QLatin1String(column));
}

// --- one contract, every axis --------------------------------------------------------------

// The default contract: 10000 paid out 2013-01-15 in one tranche; mikro, purpose 001, trade
// (47.11.Z / 47), business since 2010, man, first-time client, urban.
struct ClassCase {
    const char* name;
    // Changes the default contract described above; an empty lambda keeps it as it is.
    void (*setup)(ContractSpec&);
    // Taken out of the default set of categories before the expected set is compared.
    std::vector<LoanCategory> drop; // default categories it leaves
    std::vector<LoanCategory> add; // categories it reaches instead
    // Each pair is an error-report column and its text, in the order the rows are written; rows
    // are numbered from 1.
    std::vector<std::pair<int, const char*>> errors = {}; // error column and text, in order
    // false when the contract is summed in its categories but not counted as new, e.g. when its
    // first tranche lies before the period.
    bool counted = true; // new in the period
    // Expected sum in every category reached. For a partly paid contract this is the in-period
    // disbursement, not the contract amount.
    double amount = 10000; // summed in every category reached
};

// Lets gtest print the case name instead of the raw struct bytes.
void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << c.name;
}

class Classification : public ::testing::TestWithParam<ClassCase> {};

TEST_P(Classification, CategoriesAndErrorRows)
{
    const ClassCase& tc = GetParam();
    StatsEnv env;
    ContractSpec c;
    tc.setup(c);
    env.loan.addContract(c);

    const StatsEnv::Outcome out = env.run();

    // The default contract reaches these categories: mikro, working capital (purpose 001), trade,
    // band 1 (10000), continuing (business since 2010), man, first-time client and urban.
    std::set<LoanCategory> expected = {Mikro, Obrotowe, Handel, Band1, Kontynuujacy, Mezczyzna, PierwszyRaz, Miejski};
    for (auto d : tc.drop)
        expected.erase(d);
    for (auto a : tc.add)
        expected.insert(a);
    // Every category is checked, so a stray extra category fails as surely as a missing one.
    for (int i = 0; i < kCategoryCount; ++i) {
        const bool in = expected.count(LoanCategory(i)) > 0;
        // A count of 1 needs both membership and being new in the period.
        EXPECT_EQ(out.stats.count[i], in && tc.counted ? 1 : 0) << core::categories()[i].countField.toStdString();
        // Sums don't depend on being new: a contract first paid earlier still adds its in-period
        // amount.
        EXPECT_DOUBLE_EQ(out.stats.sum[i], in ? tc.amount : 0.0) << core::categories()[i].valueField.toStdString();
    }

    ASSERT_EQ(out.errorCount, int(tc.errors.size()));
    for (size_t e = 0; e < tc.errors.size(); ++e) {
        // Row 0 is the heading, so the e-th error is at row e+1, and column 0 holds that same
        // running number.
        const int row = int(e) + 1;
        EXPECT_EQ(env.errorDoc.cell(0, row), QString::number(row));
        EXPECT_EQ(env.errorDoc.cell(tc.errors[e].first, row), QString::fromUtf8(tc.errors[e].second));
    }
    // Shown once when there is an error row or a disbursement mismatch.
    // FirstTrancheInEarlierPeriod is shown only because 8000 paid this period differs from the
    // 20000 loan.
    EXPECT_EQ(env.timesShown, tc.errors.empty() && out.disbursementMismatches == 0 ? 0 : 1);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryAxis, Classification, ::testing::Values(
    ClassCase{"Default", [](ContractSpec&) {}, {}, {}},
    ClassCase{"Amount10000_01", [](ContractSpec& c) { c.amount = *Money::parse("10000.01"); },
              {Band1}, {Band2}, {}, true, 10000.01},
    ClassCase{"Amount300000_01", [](ContractSpec& c) { c.amount = *Money::parse("300000.01"); },
              {Band1}, {Band6}, {}, true, 300000.01},
    ClassCase{"Size5IsInneAndEko", [](ContractSpec& c) { c.size = 5; }, {Mikro}, {Inne, Eko}},
    ClassCase{"Size7NoCategoryNoError", [](ContractSpec& c) { c.size = 7; }, {Mikro}, {}},
    ClassCase{"SizeEmpty", [](ContractSpec& c) { c.size.reset(); }, {Mikro}, {}, {{4, "Brak typu"}}},
    ClassCase{"SizeZero", [](ContractSpec& c) { c.size = 0; }, {Mikro}, {}, {{4, "Brak typu"}}},
    ClassCase{"Purpose004NoCategoryNoError", [](ContractSpec& c) { c.purpose = QStringLiteral("004"); }, {Obrotowe}, {}},
    ClassCase{"Purpose002", [](ContractSpec& c) { c.purpose = QStringLiteral("002"); }, {Obrotowe}, {Inwestycyjne}},
    ClassCase{"Purpose003", [](ContractSpec& c) { c.purpose = QStringLiteral("003"); }, {Obrotowe}, {InwestObrotowe}},
    ClassCase{"PurposeEmpty", [](ContractSpec& c) { c.purpose.reset(); }, {Obrotowe}, {}, {{5, "Brak przeznaczenia"}}},
    ClassCase{"PurposeZero", [](ContractSpec& c) { c.purpose = QStringLiteral("0"); }, {Obrotowe}, {}, {{5, "Brak przeznaczenia"}}},
    ClassCase{"DivisionWinsOverSubclass", [](ContractSpec& c) { c.pkd = {{"01.11.Z", "47", 1}}; }, {}, {}},
    ClassCase{"SubclassAloneGivesOtherServices", [](ContractSpec& c) { c.pkd = {{"62.01.Z", "", 1}}; }, {Handel}, {Uslugi}},
    ClassCase{"SubclassAgriculture", [](ContractSpec& c) { c.pkd = {{"01.11.Z", "", 1}}; }, {Handel}, {Rolnictwo}},
    ClassCase{"MainCodeFirst", [](ContractSpec& c) { c.pkd = {{"10.71.Z", "10", 0}, {"49.41.Z", "49", 1}}; },
              {Handel}, {Transport}},
    ClassCase{"Code40NoSectorNoError", [](ContractSpec& c) { c.pkd = {{"", "4", 1}}; }, {Handel}, {}},
    ClassCase{"NoPkdRow", [](ContractSpec& c) { c.pkd.clear(); }, {Handel}, {}, {{6, "Brak numeru PKD"}}},
    ClassCase{"UnusableCode", [](ContractSpec& c) { c.pkd = {{"X", "", 1}}; }, {Handel}, {}, {{6, "Brak numeru PKD"}}},
    ClassCase{"Started365DaysBefore", [](ContractSpec& c) { c.businessStart = QDate(2013, 1, 15).addDays(-365); },
              {Kontynuujacy}, {Rozpoczynajacy}},
    ClassCase{"Started366DaysBefore", [](ContractSpec& c) { c.businessStart = QDate(2013, 1, 15).addDays(-366); }, {}, {}},
    ClassCase{"NoPayoutDateIsStarting", [](ContractSpec& c) {
                  // With no payout date, the posting and tranche still place the disbursement
                  // inside the period. The age is then measured to day 0, far negative, which
                  // makes the client starting.
                  c.payoutDate.reset();
                  c.postings = std::vector<Posting>{Posting::disbursement({2013, 1, 15}, Money::fromInt(10000))};
                  c.tranches = std::vector<Tranche>{{{2013, 1, 15}, Money::fromInt(10000)}};
              }, {Kontynuujacy}, {Rozpoczynajacy}},
    ClassCase{"NoStartDate", [](ContractSpec& c) { c.businessStart.reset(); }, {Kontynuujacy}, {}, {{7, "Brak Daty dział"}}},
    ClassCase{"Woman", [](ContractSpec& c) { c.gender = 1; }, {Mezczyzna}, {Kobieta}},
    ClassCase{"GenderEmpty", [](ContractSpec& c) { c.gender.reset(); }, {Mezczyzna}, {InnaPlec}, {{8, "niewybrany"}}},
    ClassCase{"KindZeroIsRepeat", [](ContractSpec& c) { c.ru = 0; }, {PierwszyRaz}, {Kolejny}},
    ClassCase{"KindTwoIsRepeat", [](ContractSpec& c) { c.ru = 2; }, {PierwszyRaz}, {Kolejny}},
    ClassCase{"KindEmptyIsRepeat", [](ContractSpec& c) { c.ru.reset(); }, {PierwszyRaz}, {Kolejny}},
    ClassCase{"Area2", [](ContractSpec& c) { c.areas = {2}; }, {Miejski}, {Wiejski}},
    ClassCase{"Area3IsRural", [](ContractSpec& c) { c.areas = {3}; }, {Miejski}, {Wiejski}},
    ClassCase{"AreaEmpty", [](ContractSpec& c) { c.areas = {std::nullopt}; }, {Miejski}, {}, {{10, "Brak obszaru"}}},
    ClassCase{"NoApplication", [](ContractSpec& c) { c.areas.clear(); }, {Miejski}, {}, {{10, "Brak obszaru"}}},
    ClassCase{"TwoApplicationsCountOnceLowestArea", [](ContractSpec& c) { c.areas = {2, 1}; }, {}, {}},
    ClassCase{"SeveralErrorsInAxisOrder", [](ContractSpec& c) {
                  // Every axis is broken at once, so the errors must come out in column order: 4,
                  // 5, 6, 7, 8, then 10. A missing client kind adds no row.
                  c.size.reset(); c.purpose.reset(); c.pkd.clear(); c.businessStart.reset(); c.gender.reset(); c.areas.clear();
              }, {Mikro, Obrotowe, Handel, Kontynuujacy, Mezczyzna, Miejski}, {InnaPlec},
              {{4, "Brak typu"}, {5, "Brak przeznaczenia"}, {6, "Brak numeru PKD"}, {7, "Brak Daty dział"},
               {8, "niewybrany"}, {10, "Brak obszaru"}}},
    ClassCase{"FirstTrancheInEarlierPeriod", [](ContractSpec& c) {
                  // The loan is 20000: 12000 paid in Nov 2012 and 8000 in Feb 2013. Only the 8000
                  // falls in the period, so it is summed but not counted, and it still lands in
                  // band 1.
                  c.amount = Money::fromInt(20000);
                  c.postings = std::vector<Posting>{Posting::disbursement({2012, 11, 10}, Money::fromInt(12000)),
                                                    Posting::disbursement({2013, 2, 1}, Money::fromInt(8000))};
                  c.tranches = std::vector<Tranche>{{{2012, 11, 10}, Money::fromInt(12000)}, {{2013, 2, 1}, Money::fromInt(8000)}};
              }, {}, {}, {}, false, 8000},
    ClassCase{"NoTrancheAboveZero", [](ContractSpec& c) {
                  // The only tranche is zero, so there is no first tranche and the contract is
                  // never new; its 10000 posting is still summed.
                  c.tranches = std::vector<Tranche>{{{2013, 1, 15}, Money()}};
              }, {}, {}, {}, false, 10000},
    ClassCase{"EmptyScheduleIsNeverNew", [](ContractSpec& c) {
                  // With no tranches at all, the contract is not new either.
                  c.tranches = std::vector<Tranche>{};
              }, {}, {}, {}, false, 10000}
));
// clang-format on

TEST(LoanStatistics, NonDisbursementsAreNoLoans)
{
    // InfDod NULL and "ST", another document code, an account of type 2, a posting after the
    // period end: none of them is a disbursement of the period.
    StatsEnv env;
    // Each posting below differs from a period disbursement in one field.
    ContractSpec c;
    Posting nullInfo = Posting::disbursement({2013, 2, 1}, Money::fromInt(1000));
    // A NULL InfDod is excluded as well, since the literal forms' InfDod<>'ST' is not true for
    // NULL.
    nullInfo.infdod.reset();
    Posting st = Posting::disbursement({2013, 2, 1}, Money::fromInt(1000));
    st.infdod = QStringLiteral("ST");
    Posting other = Posting::disbursement({2013, 2, 1}, Money::fromInt(1000));
    // The document code is not 'WY'.
    other.koddok = QStringLiteral("KP");
    Posting overdue = Posting::disbursement({2013, 2, 1}, Money::fromInt(1000));
    // The account type is not 1.
    overdue.typkonta = 2;
    c.postings =
        std::vector<Posting>{nullInfo, st, other, overdue, Posting::disbursement({2013, 7, 1}, Money::fromInt(1000))};
    env.loan.addContract(c);

    const auto out = env.run();
    for (int i = 0; i < kCategoryCount; ++i) {
        EXPECT_EQ(out.stats.count[i], 0);
        EXPECT_EQ(out.stats.sum[i], 0.0);
    }
    // A contract with no qualifying disbursement is never examined, so its missing data gives no
    // error rows.
    EXPECT_EQ(out.errorCount, 0);
}

TEST(LoanStatistics, PeriodEndsAreIncluded)
{
    StatsEnv env;
    // One default 10000 contract on each side of both period ends. Only 2013-01-01 and 2013-06-30
    // fall inside, which gives a count of 2 and a sum of 20000.
    for (QDate d : {QDate(2012, 12, 31), QDate(2013, 1, 1), QDate(2013, 6, 30), QDate(2013, 7, 1)}) {
        ContractSpec c;
        c.payoutDate = d;
        env.loan.addContract(c);
    }
    const auto out = env.run();
    EXPECT_EQ(out.stats.count[Mikro], 2);
    EXPECT_DOUBLE_EQ(out.stats.sum[Mikro], 20000.0);
}

// --- the error report ----------------------------------------------------------------------

TEST(ErrorReport, RowLayoutHeaderLinesAndShowing)
{
    StatsEnv env;
    ContractSpec ok;
    env.loan.addContract(ok);
    ContractSpec bad;
    bad.firmName = QStringLiteral("Przedsiębiorstwo Handlowo-Usługowe AB"); // 37 characters
    bad.amount = *Money::parse("1234.5");
    bad.size.reset();
    bad.areas.clear();
    // addContract returns the contract id that the report rows show.
    const int badId = env.loan.addContract(bad);
    ContractSpec person;
    // With status K, the name column shows first and last name instead of the firm name.
    person.status = QStringLiteral("K");
    person.firstName = QStringLiteral("Zofia");
    person.lastName = QStringLiteral("Wójcik");
    person.gender.reset();
    const int personId = env.loan.addContract(person);

    const auto out = env.run();

    // bad yields two rows (size, then area) and person yields one (gender).
    ASSERT_EQ(out.errorCount, 3);
    const core::Document& d = env.errorDoc;
    // Heading cells use \r as an in-cell line break.
    EXPECT_EQ(rowText(d, 0),
              QStringLiteral("Lp|Id Umowy|Nazwa|Kwota pożyczki|Typ przedsiębiorstwa\r(Wielkość)|Przeznaczenie|"
                             "Rodzaj\rDziałalności|Status\rPrzed.|Płeć|Rodzaj\rklienta|Obszar\rDziałalności"));
    // Amounts are right-aligned to 11 characters with two decimals: 4 spaces plus "1234.50".
    const QString amount = dec(QStringLiteral("    1234.50"));
    // The name is broken after 33 characters: "Przedsiębiorstwo Handlowo-Usługow", then \r and the
    // rest.
    const QString wrapped = QStringLiteral("Przedsiębiorstwo Handlowo-Usługow\re AB");
    // The size pass runs before the status pass, so bad's size row comes first and ends at column
    // 4.
    EXPECT_EQ(rowText(d, 1), QStringLiteral("1|%1|%2|%3|Brak typu").arg(badId).arg(wrapped, amount));
    // The status pass meets the contracts in their order: the area of the second, then the gender of the third.
    EXPECT_EQ(rowText(d, 2), QStringLiteral("2|%1|%2|%3|||||||Brak obszaru").arg(badId).arg(wrapped, amount));
    // The person's row has only the gender text, in column 8.
    EXPECT_EQ(rowText(d, 3),
              QStringLiteral("3|%1|Zofia Wójcik|%2|||||niewybrany").arg(personId).arg(dec("   10000.00")));
    // The heading row plus three error rows.
    EXPECT_EQ(d.rowCount(), 4);

    // With error rows, the header holds the period line and the two hints below.
    const QStringList header = d.headerLines();
    ASSERT_EQ(header.size(), 3);
    EXPECT_EQ(header[0],
              QStringLiteral("Raport błędów wynikających z braku danych za okres od '2013-01-01' do '2013-06-30'"));
    EXPECT_EQ(header[1],
              QStringLiteral("Aby ustalić rodzaj działalności dla danej pożyczki, należy wejść w zakładkę Klienta"));
    EXPECT_EQ(header[2], QStringLiteral("Aby ustalić przeznaczenie (cel) pożyczki, należy wejść w Dane umowy i ustalić "
                                        "opcję w polu \"Przeznaczenie\""));
    EXPECT_EQ(env.timesShown, 1);
    EXPECT_EQ(env.shownDoc.headerLines(), header);
    EXPECT_TRUE(out.errorReportShown);
}

// The dictionary entry added here has no code. That alone fails the dictionary check even though
// every contract is fine.
TEST(ErrorReport, PurposeDictionaryWithoutCodesIsShownOnItsOwn)
{
    StatsEnv env;
    env.loan.addDictionaryEntry(46, std::nullopt, 4, QStringLiteral("Bez kodu"));
    env.loan.addContract(ContractSpec{});

    const auto out = env.run();

    EXPECT_EQ(out.errorCount, 0);
    EXPECT_TRUE(out.dictionaryFailed);
    // A dictionary failure is enough to show the report.
    EXPECT_EQ(env.timesShown, 1);
    EXPECT_EQ(env.shownDoc.headerLines(),
              QStringList(
                  {QStringLiteral("Raport błędów wynikających z braku danych za okres od '2013-01-01' do '2013-06-30'"),
                   QStringLiteral("Brak ustawień kodów w słownikach."),
                   QStringLiteral("Proszę wybrać w programie Tarvo z menu \"Baza-->Słowniki-->Cele pożyczki\","),
                   QStringLiteral("a następnie ustawić kody zgodnie z dokumentacją (strona 6-8)")}));
    // Only the start of the heading is compared; row 1 being empty proves there are no error rows.
    EXPECT_EQ(rowText(env.shownDoc, 0).left(12), QStringLiteral("Lp|Id Umowy|")); // the heading row only
    EXPECT_EQ(rowText(env.shownDoc, 1), QString());
}

TEST(ErrorReport, EmptyActivityDictionaryLacksCodes)
{
    StatsEnv env;
    // Removing every row under parent 30 leaves that dictionary empty, which the check treats the
    // same as missing codes.
    env.loan.execute(QStringLiteral("delete from slownik where rodzic=30"));
    env.loan.addContract(ContractSpec{});
    const auto out = env.run();
    EXPECT_TRUE(out.dictionaryFailed);
    EXPECT_TRUE(env.shownDoc.headerLines().contains(
        QStringLiteral("Proszę wybrać w programie Tarvo z menu \"Baza-->Słowniki-->Rodzaj działalności\",")));
}

TEST(ErrorReport, NothingWrongShowsNothing)
{
    StatsEnv env;
    env.loan.addContract(ContractSpec{});
    const auto out = env.run();
    EXPECT_EQ(env.timesShown, 0);
    EXPECT_FALSE(out.errorReportShown);
    // With nothing wrong, only the period line remains.
    EXPECT_EQ(env.errorDoc.headerLines().size(), 1);
}

// A 20000 loan paid as 12000 in 2012-H2 and 8000.5 in 2013-H1. The sum in each half-year differs
// from 20000, so the contract is listed in both.
TEST(DisbursementCheck, ContractPaidOverTwoPeriodsIsListedInBoth)
{
    StatsEnv env;
    ContractSpec c;
    c.amount = Money::fromInt(20000);
    c.postings = std::vector<Posting>{Posting::disbursement({2012, 11, 10}, Money::fromInt(12000)),
                                      Posting::disbursement({2013, 2, 1}, *Money::parse("8000.5"))};
    c.tranches = std::vector<Tranche>{{{2012, 11, 10}, Money::fromInt(12000)}, {{2013, 2, 1}, *Money::parse("8000.5")}};
    const int id = env.loan.addContract(c);
    ContractSpec exact; // paid out exactly: not listed
    env.loan.addContract(exact);

    auto out = env.run();
    EXPECT_EQ(out.disbursementMismatches, 1);
    EXPECT_EQ(env.errorDoc.headerLines().value(1),
              QStringLiteral("Wykryto potencjalną niezgodność z raportem wypłat dla umowy nr %1, Kwota winien=%2; "
                             "Kwota kredytu=%3")
                  .arg(id)
                  .arg(dec("    8000.50"), dec("   20000.00")));
    EXPECT_EQ(env.timesShown, 1);
    // 8000.5 from c plus 10000 from exact. Only exact is new, because c's first tranche is in
    // 2012.
    EXPECT_DOUBLE_EQ(out.stats.sum[Mikro], 18000.5);
    EXPECT_EQ(out.stats.count[Mikro], 1);

    env.errorDoc.clearHeader();
    // Moves to 2012-07-01..2012-12-31 with id 2, so the stored row does not reuse id 1.
    env.setPeriod({2012, 7, 1}, {2012, 12, 31}, 2, 1);
    out = env.run();
    EXPECT_EQ(out.disbursementMismatches, 1);
    EXPECT_TRUE(env.errorDoc.headerLines().value(1).contains(QStringLiteral("Kwota winien=") + dec("   12000.00")));
    // Now c is new (its first tranche falls here) and contributes 12000; exact, paid in 2013, is
    // outside.
    EXPECT_EQ(out.stats.count[Mikro], 1);
    EXPECT_DOUBLE_EQ(out.stats.sum[Mikro], 12000.0);
}

// --- fields, POZYCZKI, progress, PDF -------------------------------------------------------

TEST(StatisticsFields, SumsRoundedTotalsAndStoredRow)
{
    StatsEnv env;
    ContractSpec a;
    // Size 5 puts a in both Inne and Eko; b with size 1 is mikro.
    a.amount = *Money::parse("1000.10");
    a.size = 5;
    env.loan.addContract(a);
    ContractSpec b;
    b.amount = *Money::parse("2000.20");
    b.size = 1;
    env.loan.addContract(b);

    env.run();
    const core::PeriodSheet& sh = env.shown.sheet;
    EXPECT_EQ(sh.count("Jvl_in"), 1);
    EXPECT_EQ(sh.count("Jvl_ek"), 1);
    EXPECT_EQ(sh.count("Jvl_r"), 3); // social economy twice
    EXPECT_EQ(sh.value("Jvw_r"), *Money::parse("4000.40"));
    // This total counts each contract once: 1000.10 plus 2000.20, with its count of 2 just below,
    // unlike Jvw_r.
    EXPECT_EQ(sh.value("Jvw_ra"), *Money::parse("3000.30"));
    EXPECT_EQ(sh.count("Jvl_ra"), 2);
    EXPECT_EQ(sh.value("w_han"), *Money::parse("3000.30"));
    EXPECT_EQ(sh.value("sw_dzial"), *Money::parse("3000.30"));
    EXPECT_EQ(sh.count("sl_plec"), 2);
    // Both keep the 2010 start, so neither is starting and this sum stays zero.
    EXPECT_EQ(sh.value("w_12mc"), Money());
    EXPECT_EQ(sh.count("l_12mc"), 0);

    // ID_OK is currentId 1. The database text drops trailing zeros, as in 2000.2 and 3000.3.
    const QStringList row = env.rows(QStringLiteral("select ID_OK, MIKRO_LS, MIKRO_WS, INNE_LS, INNE_WS, EKO_LS, "
                                                    "EKO_WS, JVL_10, JVW_10, HAN_WS, S_PRZP_LS, WPROWADZIL "
                                                    "from POZYCZKI"));
    EXPECT_EQ(row, QStringList{QStringLiteral("1|1|2000.2|1|1000.1|1|1000.1|2|3000.3|3000.3|0|1")});
}

TEST(StatisticsFields, ValuesAreRoundedHalfEvenToFourPlaces)
{
    LoanStatistics st;
    // The tie is at the fifth decimal; the expected value is built with Money::fromDouble from the
    // same double, so both round alike.
    st.sum[Mikro] = 0.00005; // just above a tie in binary: rounds up
    st.sum[Male] = 1.00015;
    st.sum[Srednie] = 2.5;
    core::PeriodSheet sh;
    fillStatisticsFields(st, sh);
    EXPECT_EQ(sh.value("Jvw_mik"), Money::fromDouble(0.00005));
    EXPECT_EQ(sh.value("Jvw_sred"), *Money::parse("2.5"));
    // The total is compared against rounding the sum of the three doubles once.
    EXPECT_EQ(sh.value("Jvw_r"), Money::fromDouble(0.00005 + 1.00015 + 2.5));
}

// 32 categories with a count and a value column each, between ID_OK and WPROWADZIL, make 66
// columns. Adjacent string literals join, so the names split across lines ("JVL_30_" "50") are
// whole in the SQL.
TEST(PozyczkiRow, InsertListsEveryCategoryInColumnOrder)
{
    const QString sql = data::statisticsInsertSql();
    EXPECT_TRUE(sql.startsWith(QStringLiteral(
        "insert into POZYCZKI "
        "(ID_OK,MIKRO_LS,MIKRO_WS,MALE_LS,MALE_WS,SREDNIE_LS,SREDNIE_WS,INNE_LS,INNE_WS,EKO_LS,EKO_WS,"
        "OBROT_LS,OBROT_WS,INWES_LS,INWES_WS,IO_LS,IO_WS,RO_LS,RO_WS,GOR_LS,GOR_WS,PRZET_LS,PRZET_WS,DZIAL_LS,DZIAL_WS,"
        "BUD_LS,BUD_WS,HAN_LS,HAN_WS,TRAN_LS,TRAN_WS,US_LS,US_WS,IN_LS,IN_WS,JVL_10,JVW_10,JVL_10_30,JVW_10_30,JVL_30_"
        "50,"
        "JVW_30_50,JVL_50_120,JVW_50_120,JVL_120_300,JVW_120_300,JVL_300,JVW_300,S_PRZP_LS,S_PRZP_WS,S_PRZK_LS,S_PRZK_"
        "WS,"
        "PL_KOB_LS,PL_KOB_WS,PL_MEN_LS,PL_MEN_WS,PL_POZ_LS,PL_POZ_WS,RK_POC_LS,RK_POC_WS,RK_KOL_LS,RK_KOL_WS,MZ_WIEJ_"
        "LS,"
        "MZ_WIEJ_WS,MZ_MIEJ_LS,MZ_MIEJ_WS,WPROWADZIL) values (:d0,:d1,")));
    // 66 columns mean placeholders :d0 through :d65.
    EXPECT_TRUE(sql.endsWith(QStringLiteral(":d64,:d65)")));
}

TEST(PozyczkiRow, EmptyFieldsAreStoredAsZero)
{
    Env env;
    // After clear(), only the two fields set below hold values; everything else must be stored as
    // 0.
    env.shown.sheet.clear();
    env.shown.sheet.setValue("w_gor", *Money::parse("1234.56"));
    env.shown.sheet.setCount("l_gor", 3);
    data::insertStatistics(env.s.db.reporting(), env.shown.period.currentId, env.shown.sheet);
    EXPECT_EQ(env.rows(QStringLiteral("select ID_OK, GOR_LS, GOR_WS, MIKRO_LS, MIKRO_WS from POZYCZKI")),
              QStringList{QStringLiteral("1|3|1234.56|0|0")});
}

// The step writes no file: the run writes the report only once the whole period is stored.
TEST(LoanStatistics, ProgressValuesAndNoFile)
{
    StatsEnv env;
    env.loan.addContract(ContractSpec{});
    env.run();
    // Six values from the step's calls, stepping by 4 from 46, then 70 from run().
    EXPECT_EQ(env.progress.values, (std::vector<int>{46, 50, 54, 58, 62, 66, 70}));
    EXPECT_GT(env.progress.pulses, 0);
    // No "Eksport" folder appears in the environment's own directory.
    EXPECT_FALSE(QDir(env.dirFilePath(QStringLiteral("Eksport"))).exists());
}

TEST(LoanStatistics, NoLoansStillListsEveryHeadingAndStoresZeros)
{
    StatsEnv env;
    // Listings start at row 3, leaving rows 0 to 2 empty.
    const auto out = env.run(3);
    EXPECT_EQ(out.errorCount, 0);
    const QStringList rows = rowsFrom(env.reportDoc, 3);
    EXPECT_EQ(rows.first(), QStringLiteral("|TYP PRZEDSIEBIORSTWA"));
    // Five sizes, three purposes and nine sectors each end with a zero count.
    EXPECT_EQ(rows.count(QStringLiteral("Ilosc|0")), 5 + 3 + 9);
    // One more than the counts: the closing SUMA block uses "Ilość" with ł, so it is missing from
    // the count above but present here.
    EXPECT_EQ(rows.count(QStringLiteral("Suma pożyczek|0")), 5 + 3 + 9 + 1);
    EXPECT_EQ(rows.last(), QStringLiteral("Suma pożyczek|0"));
    EXPECT_EQ(env.rows(QStringLiteral("select MIKRO_LS, MIKRO_WS, JVL_300, MZ_MIEJ_WS from POZYCZKI")),
              QStringList{QStringLiteral("0|0|0|0")});
}

// The statistics section of a tiny period, row by row from the row the active/lost step left.
TEST(ReportListing, GoldenLayout)
{
    StatsEnv env;
    ContractSpec a; // 1: mikro, 001, trade 47.11.Z, continuing, man, Nowa, urban
    a.amount = *Money::parse("15000.5");
    env.loan.addContract(a);
    ContractSpec b; // 2: size 5, 002, no activity code, started, woman, Wznowiono, urban-rural
    b.size = 5;
    b.purpose = QStringLiteral("002");
    b.pkd.clear();
    b.businessStart = QDate(2012, 6, 1);
    b.gender = 1;
    b.ru = 2;
    b.areas = {3};
    // b is paid out in March, inside the period, and its business began 2012-06-01, less than 365
    // days earlier, so it is starting.
    b.payoutDate = QDate(2013, 3, 1);
    env.loan.addContract(b);
    ContractSpec c; // 3: first tranche in 2012: summed, not counted; subclass only
    // c's in-period disbursement is 4000, but its first tranche in Dec 2012 keeps it from being
    // new.
    c.postings = std::vector<Posting>{Posting::disbursement({2013, 2, 1}, Money::fromInt(4000))};
    c.tranches = std::vector<Tranche>{{{2012, 12, 1}, Money::fromInt(6000)}, {{2013, 2, 1}, Money::fromInt(4000)}};
    // Only a subclass: 620 gives other services, summed there with a count of 0.
    c.pkd = {{"62.01.Z", "", 1}};
    // The missing start date leaves the date cell empty in the status listing and adds an error
    // row.
    c.businessStart.reset();
    env.loan.addContract(c);

    // Listings are written from row 5, where the preceding step would have stopped.
    env.run(5);
    // The default business start, formatted as the listing prints dates.
    const QString d1 = core::shortDate(QDate(2010, 1, 1));
    const QString d2 = core::shortDate(QDate(2012, 6, 1));
    // clang-format off
    const QStringList expected = {
        "|TYP PRZEDSIEBIORSTWA",
        "|Mikro", "Nr umowy|Kwota pożyczki", dec("1|15000.5"), "3|4000", "Ilosc|1", dec("Suma pożyczek|19000.5"), "",
        "|Male", "Nr umowy|Kwota pożyczki", "Ilosc|0", "Suma pożyczek|0", "",
        "|Srednie", "Nr umowy|Kwota pożyczki", "Ilosc|0", "Suma pożyczek|0", "",
        "|Inne", "Nr umowy|Kwota pożyczki", "Ilosc|1", "Suma pożyczek|10000", "",
        "|Ekonomi społecznej", "Nr umowy|Kwota pożyczki", "2|10000", "Ilosc|1", "Suma pożyczek|10000", "",
        "",
        "|PRZEZNACZENIE",
        "|Obrotowe", "Nr umowy|Kwota pożyczki", dec("1|15000.5"), "3|4000", "Ilosc|1", dec("Suma pożyczek|19000.5"), "",
        "|Inwestycyjne", "Nr umowy|Kwota pożyczki", "2|10000", "Ilosc|1", "Suma pożyczek|10000", "",
        "|Inwestycyjno-obrotowe", "Nr umowy|Kwota pożyczki", "Ilosc|0", "Suma pożyczek|0", "",
        "",
        "|DZIAŁANIE POŻYCZKOBIORCY",
        "Nr umowy|Kwota pożyczki|Podklasa",
        dec("1|15000.5|") + QStringLiteral("47.11.Z"), "3|4000|62.01.Z",
        "Rolnictwo...", "Ilosc|0", "Suma pożyczek|0", "",
        "Górnictwo..", "Ilosc|0", "Suma pożyczek|0", "",
        "Przetwór..", "Ilosc|0", "Suma pożyczek|0", "",
        "Wytwarzanie..", "Ilosc|0", "Suma pożyczek|0", "",
        "Budownictwo", "Ilosc|0", "Suma pożyczek|0", "",
        "Handel", "Ilosc|1", dec("Suma pożyczek|15000.5"), "",
        "Transport", "Ilosc|0", "Suma pożyczek|0", "",
        "Pozos. usł", "Ilosc|0", "Suma pożyczek|4000", "",
        "Inne rodz. dział.", "Ilosc|0", "Suma pożyczek|0", "",
        "|STATUS, PŁEĆ,RODZAJ, MIEJSCE",
        "Numer umowy|Kwota|Data Działalności|Płeć|Rodz. umowy|Obszar",
        dec("1|15000.5|") + d1 + QStringLiteral("|mężczyzna|Nowa|Miejski"),
        QStringLiteral("2|10000|") + d2 + QStringLiteral("|kobieta|Wznowiono|Miejsko-wiejski"),
        QStringLiteral("3|4000||mężczyzna|Nowa|Miejski"),
        "",
        "SUMA",
        "Ilość|2",
        dec("Suma pożyczek|25000.5"),
    };
    // clang-format on
    EXPECT_EQ(rowsFrom(env.reportDoc, 5), expected);
}

// --- the rewritten sources return what the one-statement forms return ----------------------

namespace {

// Per contract: the sum of in-period 'WY' disbursements (InfDod not 'ST', account type 1) with the
// client's wp and datarozdz, kept only when the sum is above zero.
const char* const kLiteralS1 =
    "select s.nrumowy,Sum(Kwota_Wn),k.wp,k.datarozdz from stan s,dekret d,plankt p, umowy u left outer join klient k "
    "on u.nrklienta=k.nr_klienta where d.idstanu=s.idstan and s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and "
    "KoDDok='WY' and InfDod<>'ST' and DataDekretu>=:d0 and DataDekretu<=:d1 and p.typkonta=1 group by "
    "nrumowy,k.wp,k.datarozdz having Sum(Kwota_Wn)>0";
// The same sums with the purpose dictionary code joined from slownik.
const char* const kLiteralS2 =
    "select s.nrumowy,Sum(Kwota_Wn),sl.kod from stan s,dekret d,plankt p, umowy u left outer join slownik sl on "
    "u.cpozyczki=sl.nr where d.idstanu=s.idstan and  s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and KoDDok='WY' and "
    "InfDod<>'ST' and DataDekretu>=:d0 and DataDekretu<=:d1 and p.typkonta=1 group by nrumowy,sl.kod having "
    "Sum(Kwota_Wn)>0";
// The same sums with the client number.
const char* const kLiteralS3 =
    "select s.nrumowy,Sum(Kwota_Wn),u.nrklienta from stan s,dekret d,plankt p, umowy u where d.idstanu=s.idstan and  "
    "s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and KoDDok='WY' and InfDod<>'ST' and DataDekretu>=:d0 and "
    "DataDekretu<=:d1 and p.typkonta=1 group by nrumowy,u.nrklienta having Sum(Kwota_Wn)>0";
// The same sums with client and contract status fields. The left join to wnioski yields one group
// per application, so a contract with several applications gives several rows.
const char* const kLiteralS4 =
    "select s.nrumowy,Sum(Kwota_Wn),k.wp,k.datarozdz,k.plec,u.ru,u.datawyplaty,w.obszar from stan s,dekret d,plankt p, "
    "umowy u left outer join klient k on u.nrklienta=k.nr_klienta left outer join wnioski w on w.idumowy=u.idumowy "
    "where d.idstanu=s.idstan and s.nrumowy=u.IdUmowy and s.konto=p.nr_kt and KoDDok='WY' and InfDod<>'ST' and "
    "DataDekretu>=:d0 and DataDekretu<=:d1 and p.typkonta=1 group by "
    "nrumowy,k.wp,k.datarozdz,k.plec,u.ru,u.datawyplaty,w.obszar having Sum(Kwota_Wn)>0";
// Contracts whose in-period disbursements differ from kwotakredytu. Parameters are bound by
// position, so the upper-case names bind like the others.
const char* const kLiteralS0 =
    "select sum(d.kwota_wn),u.kwotakredytu,u.idumowy from dekret d,stan s,umowy u,plankt p where d.idstanu=s.idstan "
    "and s.nrumowy=u.idumowy and s.konto=p.nr_kt and p.typkonta=1 and d.datadekretu>=:D0 and d.datadekretu<=:D1 and "
    "d.koddok='WY' and d.infdod<>'ST' group by u.idumowy,u.kwotakredytu having sum(d.kwota_wn)-u.kwotakredytu<>0";

// Binds the period's first and last day to parameters 0 and 1. NULL becomes empty text here (not
// "<null>" as in Env::rows) so the callers can map it to "0".
QStringList literal(Env& env, const char* sql)
{
    QStringList out;
    fb::Query q(env.s.db.loanAccounting(), QString::fromLatin1(sql));
    q.bindDate(0, env.shown.period.period.first());
    q.bindDate(1, env.shown.period.period.last());
    q.execute();
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.columnCount(); ++i)
            cols << (q.isNull(i) ? QString() : q.text(i));
        out << cols.join(u'|');
    }
    return out;
}

QString iso(const std::optional<QDateTime>& t)
{
    // Only the date part, as ISO text; missing or invalid times give "".
    return t && t->isValid() ? t->date().toString(Qt::ISODate) : QString();
}

// A varied fund: sizes, purposes, clients shared, start dates, several postings per contract,
// reversals, postings outside the period, and no application or one.
void addVariedFund(fixtures::LoanDb& db)
{
    db.beginBulk();
    // 60 contracts; the different moduli below vary each field on its own cycle.
    for (int i = 0; i < 60; ++i) {
        ContractSpec c;
        // Includes the unclassified size 7, the zero and the missing size.
        c.size = std::vector<std::optional<int>>{1, 2, 3, 4, 5, 7, 0, std::nullopt}[i % 8];
        c.purpose =
            std::vector<std::optional<QString>>{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                                QStringLiteral("004"), QStringLiteral("0"),   std::nullopt}[i % 6];
        c.gender = std::vector<std::optional<int>>{1, 2, std::nullopt, 0}[i % 4];
        // Changes every second contract, so it does not move in step with gender.
        c.ru = std::vector<std::optional<int>>{1, 0, 2, 3, 4, std::nullopt}[(i / 2) % 6];
        c.areas = {std::vector<std::optional<int>>{1, 2, 3, std::nullopt}[i % 4]};
        // Contracts 3, 14, 25, 36, 47 and 58 have no application.
        if (i % 11 == 3)
            c.areas.clear();
        if (i % 9 == 4)
            c.businessStart.reset();
        else
            c.businessStart = QDate(2008, 1, 1).addDays(i * 37);
        // Contracts 17, 27, 37, 47 and 57 share client 3.
        if (i % 10 == 7 && i > 10)
            c.clientId = 3;
        // (i % 3) * 50 adds a small raw remainder to two of every three amounts.
        c.amount = Money::fromRaw(qint64(5000 + i * 1731) * 10000 + (i % 3) * 50);
        // Payouts every 6 days from 2012-10-01 to 2013-09-20, so some fall before, inside and
        // after the period.
        const QDate pay = QDate(2012, 10, 1).addDays(i * 6);
        c.payoutDate = pay;
        Posting st = Posting::disbursement(pay, Money::fromInt(100));
        st.infdod = QStringLiteral("ST");
        // A full disbursement, an 'ST' posting that must be ignored, a second disbursement 40 days
        // later (2000 for every fourth contract, else 0) and a repayment. The extra 2000 makes
        // some contracts mismatch, and the +40 posting brings some earlier payouts into the
        // period.
        c.postings = std::vector<Posting>{Posting::disbursement(pay, c.amount), st,
                                          Posting::disbursement(pay.addDays(40), Money::fromInt(i % 4 == 0 ? 2000 : 0)),
                                          Posting::repayment(pay.addDays(30), Money::fromInt(500))};
        db.addContract(c);
    }
    db.endBulk();
}

} // namespace

TEST(Sources, SameRowsInTheSameOrderAsTheOneStatementForms)
{
    Env env;
    addVariedFund(env.loan);
    LoanSources src(env.s.db.loanAccounting(), env.shown.period.period);
    src.loadPeriodAmounts();

    // Id and amount lead every row, as in the literal forms.
    auto base = [](const SourceRow& r) { return r.idText + u'|' + r.amount.toPlainString(); };
    QStringList s1, s2, s3, s4, s0;
    for (const auto& r : src.sizeRows())
        s1 << base(r) + u'|' + QString::number(r.size);
    for (const auto& r : src.purposeRows())
        s2 << base(r) + u'|' + r.kod;
    for (const auto& r : src.sectorRows())
        s3 << base(r) + u'|' + QString::number(r.client);
    for (const auto& r : src.statusRows())
        s4 << base(r) + u'|' + iso(r.start) + u'|' + QString::number(r.plec) + u'|' + QString::number(r.ru) + u'|'
                  + iso(r.payout) + u'|' + QString::number(r.obszar);
    for (const auto& m : src.disbursementMismatches())
        s0 << m.idText;

    const QStringList l1 = literal(env, kLiteralS1);
    // Guards against both sides being empty and matching trivially.
    ASSERT_FALSE(l1.isEmpty());
    QStringList l1n;
    for (const QString& r : l1) {
        QStringList c = r.split(u'|');
        // A missing wp comes back as "" from the literal form but as 0 from the source; datarozdz
        // is dropped.
        l1n << c[0] + u'|' + c[1] + u'|' + (c[2].isEmpty() ? QStringLiteral("0") : c[2]);
    }
    EXPECT_EQ(s1, l1n);
    EXPECT_EQ(s2, literal(env, kLiteralS2));
    QStringList l3n;
    for (const QString& r : literal(env, kLiteralS3)) {
        QStringList c = r.split(u'|');
        // A NULL client number is compared as 0.
        l3n << c[0] + u'|' + c[1] + u'|' + (c[2].isEmpty() ? QStringLiteral("0") : c[2]);
    }
    EXPECT_EQ(s3, l3n);
    // Every contract here has at most one application, so the status source matches too.
    QStringList l4n;
    for (const QString& r : literal(env, kLiteralS4)) {
        QStringList c = r.split(u'|');
        // NULL gender, kind and area read as 0 in the source rows.
        for (int i : {4, 5, 7})
            if (c[i].isEmpty())
                c[i] = QStringLiteral("0");
        // Column 2 (wp) has no counterpart in the status rows and is left out.
        l4n << QStringList{c[0], c[1], c[3], c[4], c[5], c[6], c[7]}.join(u'|');
    }
    EXPECT_EQ(s4, l4n);
    QStringList l0n;
    for (const QString& r : literal(env, kLiteralS0))
        l0n << r.split(u'|')[2];
    EXPECT_EQ(s0, l0n);
}

TEST(Sources, SeveralApplicationsGiveOneRowWithItsOwnAmount)
{
    Env env;
    ContractSpec c;
    // Three applications: areas 3, 2 and none.
    c.areas = {3, 2, std::nullopt};
    c.amount = Money::fromInt(7000);
    env.loan.addContract(c);
    LoanSources src(env.s.db.loanAccounting(), env.shown.period.period);
    src.loadPeriodAmounts();
    ASSERT_EQ(src.statusRows().size(), 1);
    EXPECT_EQ(src.statusRows()[0].amount, Money::fromInt(7000));
    // The lowest given area wins; the missing one is ignored.
    EXPECT_EQ(src.statusRows()[0].obszar, 2);
    // The one-statement form gives a row per application, the amount once each.
    EXPECT_EQ(literal(env, kLiteralS4).size(), 3);
}

TEST(Sources, FirstTrancheRule)
{
    Env env;
    ContractSpec inPeriod;
    // The period's last day still counts as in the period.
    inPeriod.tranches = std::vector<Tranche>{{{2013, 6, 30}, Money::fromInt(1)}};
    const int a = env.loan.addContract(inPeriod);
    ContractSpec earlier;
    // Tranche order in the spec does not matter: the earliest is 2012-12-31, before the period, so
    // b is not new.
    earlier.tranches = std::vector<Tranche>{{{2013, 3, 1}, Money::fromInt(1)}, {{2012, 12, 31}, Money::fromInt(1)}};
    const int b = env.loan.addContract(earlier);
    ContractSpec zeroFirst; // a zero tranche before is no tranche
    // The zero tranche is skipped, so the first real tranche is 2013-01-01, the first day, and c
    // is new.
    zeroFirst.tranches = std::vector<Tranche>{{{2012, 5, 1}, Money()}, {{2013, 1, 1}, Money::fromInt(1)}};
    const int c = env.loan.addContract(zeroFirst);
    ContractSpec undated; // an undated tranche sorts first and reads as no date
    undated.tranches = std::vector<Tranche>{{QDate(), Money::fromInt(1)}, {{2013, 2, 1}, Money::fromInt(1)}};
    const int d = env.loan.addContract(undated);

    LoanSources src(env.s.db.loanAccounting(), env.shown.period.period);
    // Only the first tranches are loaded; isNew needs no period amounts.
    src.loadFirstTranches();
    EXPECT_TRUE(src.isNew(a));
    EXPECT_FALSE(src.isNew(b));
    EXPECT_TRUE(src.isNew(c));
    EXPECT_FALSE(src.isNew(d));
    // An unknown contract id is not new.
    EXPECT_FALSE(src.isNew(999));
}

// The PDF writer lays text out with fonts, which needs a GUI application (offscreen).
