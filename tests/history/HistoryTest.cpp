// Reading the portfolio's history: every stored period with its own stored figures, in date
// order, empty where a period has no row; and the arrears share computed exactly.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "data/History.h"
#include "history/HistoryFixture.h"
#include "support/ReportingDb.h"

// Readable failures: amounts as decimals, figures as "count / value".
namespace core {
void PrintTo(const Money& m, std::ostream* os)
{
    *os << m.toPlainString().toStdString();
}
} // namespace core

namespace data {
void PrintTo(const LoanFigure& f, std::ostream* os)
{
    *os << (f.count ? std::to_string(*f.count) : "–") << " / "
        << (f.value ? f.value->toPlainString().toStdString() : "–");
}
void PrintTo(const PeriodHistory& p, std::ostream* os)
{
    *os << "period " << p.idOk << " " << p.label().toStdString();
}
} // namespace data

using core::Money;
using data::LoanFigure;
using data::PeriodHistory;

namespace {

Money m(const char* text)
{
    return *Money::parse(QString::fromLatin1(text));
}

LoanFigure fig(qint64 count, const char* value)
{
    return {count, m(value)};
}

class History : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = std::make_unique<testsupport::ReportingDb>();
        historytest::storePeriods(db->db());
        fb::Transaction tr(db->db());
        tr.start();
        rows = data::readHistory(tr);
    }
    static void TearDownTestSuite()
    {
        rows.clear();
        db.reset();
    }
    static const PeriodHistory* find(int idOk)
    {
        for (const PeriodHistory& p : rows)
            if (p.idOk == idOk)
                return &p;
        return nullptr;
    }
    static inline std::unique_ptr<testsupport::ReportingDb> db;
    static inline std::vector<PeriodHistory> rows;
};

TEST_F(History, ListsEveryStoredPeriodInDateOrderOverlapsIncluded)
{
    std::vector<int> ids;
    QStringList labels;
    for (const PeriodHistory& p : rows) {
        ids.push_back(p.idOk);
        labels << p.label();
    }
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2, 4, 5, 6}));
    EXPECT_EQ(labels.value(1), QString::fromUtf8("2013-01-01 – 2013-06-30"));
    EXPECT_EQ(labels.value(2), QString::fromUtf8("2013-01-01 – 2013-12-31"));
}

// What each period holds, figure by figure, as its rows store it.
TEST_F(History, EachPeriodHoldsItsOwnStoredFigures)
{
    const auto none = std::nullopt;
    const LoanFigure empty;
    auto period = [](int id, QDate first, QDate last) {
        PeriodHistory p;
        p.idOk = id;
        p.first = first;
        p.last = last;
        return p;
    };
    std::vector<PeriodHistory> expected;

    // Every row: granted = the five enterprise types (OBROT is another grouping), an empty member as 0.
    PeriodHistory p1 = period(1, {2013, 1, 1}, {2013, 6, 30});
    p1.granted = fig(7, "600.29");
    p1.active = fig(10, "100000");
    p1.onTime = fig(6, "60000");
    p1.late31to90 = fig(2, "15000.50");
    p1.lateOver90 = fig(2, "24999.50");
    p1.terminated = fig(1, "5000");
    p1.lost = fig(1, "3000");
    p1.lossRatioByCount = m("10");
    p1.lossRatioByValue = m("3");
    p1.arrearsShare = m("45");
    p1.capital = m("1000300.50");
    expected.push_back(p1);

    // Overlapping, with loans granted only: the active portfolio and the capital are empty, not 0.
    PeriodHistory p2 = period(2, {2013, 1, 1}, {2013, 12, 31});
    p2.granted = fig(4, "47000");
    expected.push_back(p2);

    // 0.01 of 8.00 is 0.125 %: half-even gives 0.12. A NULL of the row stays empty.
    PeriodHistory p3 = period(3, {2012, 7, 1}, {2012, 12, 31});
    p3.active = fig(2, "8");
    p3.onTime = fig(1, "7.99");
    p3.late31to90 = fig(1, "0.01");
    p3.lateOver90 = fig(0, "0");
    p3.terminated = empty;
    p3.lost = fig(0, "0");
    p3.lossRatioByCount = m("0");
    p3.lossRatioByValue = m("0");
    p3.arrearsShare = m("0.12");
    p3.capital = m("250000");
    expected.push_back(p3);

    // Nothing stored for it.
    expected.push_back(period(4, {2013, 7, 1}, {2013, 12, 31}));

    // A POZYCZKI row of empty cells sums to 0; no share of an empty portfolio; SUM skips a NULL amount.
    PeriodHistory p5 = period(5, {2014, 1, 1}, {2014, 12, 31});
    p5.granted = fig(0, "0");
    for (LoanFigure* f : {&p5.active, &p5.onTime, &p5.late31to90, &p5.lateOver90, &p5.terminated, &p5.lost})
        *f = fig(0, "0");
    p5.lossRatioByCount = none;
    p5.lossRatioByValue = none;
    p5.arrearsShare = none;
    p5.capital = m("100");
    expected.push_back(p5);

    // The largest amounts: exact to the last cent, the share too.
    PeriodHistory p6 = period(6, {2015, 1, 1}, {2015, 12, 31});
    p6.active = fig(3, "9999999999999.99");
    p6.onTime = fig(2, "6666666666666.66");
    p6.late31to90 = fig(0, "0");
    p6.lateOver90 = fig(1, "3333333333333.33");
    p6.lost = fig(0, "0");
    p6.lossRatioByCount = m("0");
    p6.lossRatioByValue = m("0");
    p6.arrearsShare = m("33.33");
    expected.push_back(p6);

    for (const PeriodHistory& want : expected) {
        SCOPED_TRACE(want.idOk);
        const PeriodHistory* got = find(want.idOk);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->first, want.first);
        EXPECT_EQ(got->last, want.last);
        EXPECT_EQ(got->granted, want.granted);
        EXPECT_EQ(got->active, want.active);
        EXPECT_EQ(got->onTime, want.onTime);
        EXPECT_EQ(got->late31to90, want.late31to90);
        EXPECT_EQ(got->lateOver90, want.lateOver90);
        EXPECT_EQ(got->terminated, want.terminated);
        EXPECT_EQ(got->lost, want.lost);
        EXPECT_EQ(got->lossRatioByCount, want.lossRatioByCount);
        EXPECT_EQ(got->lossRatioByValue, want.lossRatioByValue);
        EXPECT_EQ(got->arrearsShare, want.arrearsShare);
        EXPECT_EQ(got->capital, want.capital);
        EXPECT_EQ(*got, want) << "a figure not checked above differs";
    }
}

// The texts the window and the files take from a period: money in the locale's format for the
// user, exact numbers with '.' for programs, nothing for a missing figure.
TEST_F(History, ColumnTextsForTheUserAndForPrograms)
{
    struct Case {
        int idOk;
        const char* key;
        const char* shown;
        const char* plain;
    };
    // clang-format off
    const Case cases[] = {
        {1, "Jvl_r",            "7",                      "7"},
        {1, "Jvw_r",            "600,29",                 "600.29"},
        {1, "kapital",          "1\u00a0000\u00a0300,50", "1000300.50"},
        {1, "udzial_zaleglych", "45,00",                  "45.00"},
        {1, "Jvl_wspol_strat",  "10,00",                  "10.00"},
        {3, "Jvw_po_31_180",    "0,01",                   "0.01"},
        {3, "Jvl_pw",           "",                       ""},
        {4, "Jvw_poz_akt",      "",                       ""},
        {5, "Jvl_poz_akt",      "0",                      "0"},
        {5, "udzial_zaleglych", "",                       ""},
        {6, "Jvw_poz_akt",      "9\u00a0999\u00a0999\u00a0999\u00a0999,99", "9999999999999.99"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(c.idOk));
        const data::HistoryColumn* column = nullptr;
        for (const data::HistoryColumn& col : data::historyColumns())
            if (col.key == QLatin1String(c.key))
                column = &col;
        ASSERT_TRUE(column);
        ASSERT_TRUE(find(c.idOk));
        EXPECT_EQ(data::shownText(*column, *find(c.idOk)), QString::fromUtf8(c.shown));
        EXPECT_EQ(data::plainText(*column, *find(c.idOk)), QString::fromUtf8(c.plain));
    }
}

TEST(ArrearsShare, ExactHalfEvenAndOnlyOfAPortfolio)
{
    struct Case {
        const char* active; // nullptr: missing
        const char* late31;
        const char* late90;
        const char* terminated;
        std::optional<const char*> share;
    };
    // clang-format off
    const Case cases[] = {
        {"100",    "10",   "5",    "5",    "20"},
        {"8",      "0.03", "0",    "0",    "0.38"},   // 0.375 -> even 0.38
        {"8",      "0.01", nullptr, nullptr, "0.12"}, // 0.125 -> even 0.12; missing parts count 0
        {"3",      "1",    "0",    "0",    "33.33"},
        {"3",      "2",    "0",    "0",    "66.67"},
        {"100",    "0",    "0",    "150",  "150"},    // terminated loans are outside the active value
        {"0",      "1",    "0",    "0",    std::nullopt},
        {nullptr,  "1",    "0",    "0",    std::nullopt},
        {"9999999999999.99", "9999999999999.99", "0", "0", "100"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active ? c.active : "missing");
        PeriodHistory p;
        auto opt = [](const char* t) { return t ? std::optional<Money>(m(t)) : std::nullopt; };
        p.active.value = opt(c.active);
        p.late31to90.value = opt(c.late31);
        p.lateOver90.value = opt(c.late90);
        p.terminated.value = opt(c.terminated);
        const std::optional<Money> share = data::arrearsShareOf(p);
        if (!c.share) {
            EXPECT_FALSE(share.has_value());
        } else {
            EXPECT_EQ(share, m(*c.share)) << (share ? share->toPlainString().toStdString() : "empty");
        }
    }
}

TEST(HistoryEmpty, AnEmptyDatabaseHasNoHistory)
{
    testsupport::ReportingDb db;
    fb::Transaction tr(db.db());
    tr.start();
    EXPECT_TRUE(data::readHistory(tr).empty());
}

} // namespace
