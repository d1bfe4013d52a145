#include <gtest/gtest.h>

#include "core/Formats.h"
#include "core/PeriodSheet.h"

using namespace core;

namespace {

Money m(const char* text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

const Grouping& groupingWithSum(const QString& countSum)
{
    for (const Grouping& g : groupings())
        if (g.countSum == countSum)
            return g;
    throw std::logic_error("no such grouping");
}

QString dec(const char* plain)
{
    QString s = QString::fromLatin1(plain);
    s.replace(QLatin1Char('.'), localeDecimalSeparator());
    return s;
}

TEST(PeriodSheet, StartsEmptyInEveryField)
{
    PeriodSheet s;
    for (const FieldInfo& f : fields())
        EXPECT_EQ(s.displayText(f.name), "") << f.name.toStdString();
    EXPECT_FALSE(s.count("Jvl_mik").has_value());
    EXPECT_FALSE(s.value("Jvw_mik").has_value());
    EXPECT_FALSE(s.date("dt_rok_inst").isValid());
    EXPECT_EQ(s, PeriodSheet());
}

// A misspelt literal does not compile (see the core_field_name tests); names known only at run
// time are checked when used.
TEST(PeriodSheet, UnknownNameOrWrongKindIsAProgrammingError)
{
    PeriodSheet s;
    try {
        s.setCount(QStringLiteral("Jvl_mikk"), 1);
        FAIL() << "typo accepted";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("Jvl_mikk"), std::string::npos);
    }
    const QString nope = QStringLiteral("nope");
    EXPECT_THROW(s.text(nope), std::logic_error);
    EXPECT_THROW(s.displayText(nope), std::logic_error);
    EXPECT_THROW(s.setFromText(nope, "1"), std::logic_error);
    EXPECT_THROW(s.setValue("Jvl_mik", m("1")), std::logic_error); // a count used as a value
    EXPECT_THROW(s.count("Jvw_mik"), std::logic_error);
    EXPECT_THROW(s.setText("Jvl_mik", "1"), std::logic_error);
    EXPECT_THROW(s.date("e_nazwa_inst"), std::logic_error);
    EXPECT_NO_THROW(s.setValue("Jvl_wspol_strat", m("1"))); // ratios go through values
}

TEST(PeriodSheet, DisplayTextPerKind)
{
    PeriodSheet s;
    s.setText("e_nazwa_inst", QStringLiteral("Fundacja Rozwoju Łódź"));
    s.setCount("Jvl_mik", 12);
    s.setCount("Jvl_mal", 0);
    s.setValue("Jvw_mik", m("1234.5"));
    s.setValue("Jvw_mal", m("-300"));
    s.setValue("Jvw_sred", m("0.005")); // half a grosz shows rounded away from zero
    s.setValue("jv_min_opr", m("12.35"));
    s.setValue("Jvw_wspol_strat", m("3.5"));
    EXPECT_EQ(s.displayText("e_nazwa_inst"), QStringLiteral("Fundacja Rozwoju Łódź"));
    EXPECT_EQ(s.displayText("Jvl_mik"), "12");
    EXPECT_EQ(s.displayText("Jvl_mal"), "0");
    EXPECT_EQ(s.displayText("Jvl_sred"), "");
    EXPECT_EQ(s.displayText("Jvw_mik"), dec("1234.50"));
    EXPECT_EQ(s.displayText("Jvw_mal"), dec("-300.00"));
    EXPECT_EQ(s.displayText("Jvw_sred"), dec("0.01"));
    EXPECT_EQ(s.displayText("jv_min_opr"), dec("12.35") + " %");
    EXPECT_EQ(s.displayText("Jvw_wspol_strat"), dec("3.50"));
    EXPECT_EQ(s.displayText("Jvw_in"), "");
    s.setValue("Jvw_mik", m("1234567.8912"));
    EXPECT_EQ(s.displayText("Jvw_mik"), dec("1234567.89")); // no grouping
    EXPECT_EQ(s.value("Jvw_mik"), m("1234567.8912")); // held at four places
}

TEST(PeriodSheet, RatiosAreHeldAtTwoDecimalsHalfEven)
{
    PeriodSheet s;
    const std::vector<std::pair<const char*, const char*>> cases{
        {"12.345", "12.34"}, {"12.355", "12.36"}, {"33.3333", "33.33"}, {"-0.125", "-0.12"}, {"7", "7"}};
    for (const auto& [in, held] : cases) {
        s.setValue("Jvl_wspol_strat", m(in));
        EXPECT_EQ(s.value("Jvl_wspol_strat")->toPlainString(), QString::fromLatin1(held)) << in;
    }
    s.setValue("Jvw_poz_akt", m("12.345"));
    EXPECT_EQ(s.value("Jvw_poz_akt"), m("12.345")); // plain values keep four places
}

TEST(PeriodSheet, SetFromTextTakesWhatTheWindowWouldAccept)
{
    PeriodSheet s;
    s.setFromText("Jvl_mik", " 42 ");
    EXPECT_EQ(s.count("Jvl_mik"), 42);
    s.setFromText("Jvl_mik", "4,5");
    EXPECT_FALSE(s.count("Jvl_mik").has_value());
    s.setFromText("Jvl_mal", "");
    EXPECT_FALSE(s.count("Jvl_mal").has_value());
    s.setFromText("w_gor", "1234,56");
    EXPECT_EQ(s.value("w_gor"), m("1234.56"));
    s.setFromText("w_gor", "1 234.56");
    EXPECT_EQ(s.value("w_gor"), m("1234.56"));
    s.setFromText("w_gor", "1.500,50"); // a Polish grouping, as the window reads it
    EXPECT_EQ(s.value("w_gor"), m("1500.5"));
    s.setFromText("Jvl_mik", "1.500");
    EXPECT_EQ(s.count("Jvl_mik"), 1500);
    s.setFromText("w_gor", "abc");
    EXPECT_FALSE(s.value("w_gor").has_value());
    s.setFromText("jv_min_opr", "12,355 %"); // the shown suffix is not part of the value
    EXPECT_EQ(s.value("jv_min_opr"), m("12.36"));
    s.setFromText("Okres_spl", "60");
    EXPECT_EQ(s.count("Okres_spl"), 60);
    s.setFromText("cb_fundusz", "Tak");
    EXPECT_EQ(s.text("cb_fundusz"), "Tak");
    s.setFromText("dt_rok_inst", "2001-05-17");
    EXPECT_EQ(s.date("dt_rok_inst"), QDate(2001, 5, 17));
    // What the sheet shows reads back to the same value.
    s.setValue("Jvw_ek", m("-1500.25"));
    PeriodSheet copy;
    copy.setFromText("Jvw_ek", s.displayText("Jvw_ek"));
    EXPECT_EQ(copy.value("Jvw_ek"), s.value("Jvw_ek"));
}

TEST(PeriodSheet, CountSumOfTypesCountsEmptyAsZeroAndIncludesSocialEconomy)
{
    PeriodSheet s;
    s.setCount("Jvl_mik", 2);
    s.setCount("Jvl_mal", 3);
    s.setCount("Jvl_in", 1);
    s.setCount("Jvl_ek", 4);
    recomputeCountSum(s, groupingWithSum("Jvl_r"));
    EXPECT_EQ(s.count("Jvl_r"), 10);
    EXPECT_FALSE(s.value("Jvw_r").has_value()); // the value row is left alone
}

TEST(PeriodSheet, ValueSumIsExactAndShownWithTwoDecimals)
{
    PeriodSheet s;
    s.setValue("w_wiej", m("1000.10"));
    s.setValue("w_miej", m("2500.25"));
    s.setCount("l_wiej", 5);
    s.setCount("sl_zarej", 99);
    recomputeValueSum(s, groupingWithSum("sl_zarej"));
    EXPECT_EQ(s.value("sw_zarej"), m("3500.35"));
    EXPECT_EQ(s.displayText("sw_zarej"), dec("3500.35"));
    EXPECT_EQ(s.count("sl_zarej"), 99); // count sum untouched by a value change

    // Many small amounts that drift in floating point stay exact.
    const Grouping& bands = groupingWithSum("Jvl_ra");
    for (int idx : bands.members)
        s.setValue(categories()[idx].valueField, m("0.1"));
    recomputeValueSum(s, bands);
    EXPECT_EQ(s.value("Jvw_ra"), m("0.6"));
}

TEST(PeriodSheet, SumOverEmptyMembersIsZeroNotEmptyAndOverwritesATypedSum)
{
    PeriodSheet s;
    s.setCount("Jvl_ra", 77); // typed by hand
    s.setValue("Jvw_ra", m("5"));
    recomputeCountSum(s, groupingWithSum("Jvl_ra"));
    recomputeValueSum(s, groupingWithSum("Jvl_ra"));
    EXPECT_EQ(s.count("Jvl_ra"), 0);
    EXPECT_EQ(s.value("Jvw_ra"), Money());
    EXPECT_EQ(s.displayText("Jvl_ra"), "0");
    EXPECT_EQ(s.displayText("Jvw_ra"), dec("0.00"));
}

TEST(PeriodSheet, RecomputeAllSumsFillsEverySumFromItsOwnMembersOnly)
{
    PeriodSheet s;
    const auto& cats = categories();
    for (int i = 0; i < int(cats.size()); ++i) {
        s.setCount(cats[i].countField, i + 1);
        s.setValue(cats[i].valueField, Money::fromInt(100 * (i + 1)));
    }
    recomputeAllSums(s);
    for (const Grouping& g : groupings()) {
        qint64 count = 0;
        for (int idx : g.members)
            count += idx + 1;
        EXPECT_EQ(s.count(g.countSum), count) << g.countSum.toStdString();
        EXPECT_EQ(s.value(g.valueSum), Money::fromInt(100 * count)) << g.valueSum.toStdString();
    }
}

TEST(PeriodSheet, EqualityAndClear)
{
    PeriodSheet a, b;
    a.setValue("Prz_kw", m("10"));
    EXPECT_FALSE(a == b);
    b.setValue("Prz_kw", m("10.0000"));
    EXPECT_TRUE(a == b);
    a.setCount("Okres_spl", 0);
    EXPECT_FALSE(a == b); // 0 is not empty
    a.clear();
    EXPECT_EQ(a, PeriodSheet());
}

} // namespace
