#include <gtest/gtest.h>

#include <QSet>

#include "core/Catalogue.h"
#include "core/FieldName.h"

using namespace core;

namespace {

TEST(Catalogue, FieldNamesAreUnique)
{
    QSet<QString> seen;
    for (const FieldInfo& f : fields()) {
        EXPECT_FALSE(seen.contains(f.name)) << f.name.toStdString();
        seen.insert(f.name);
        EXPECT_EQ(findField(f.name), &f);
    }
    EXPECT_EQ(findField("cb_grupa"), nullptr); // window state, not period data
    EXPECT_EQ(findField("JvValidateEdit7"), nullptr);
    EXPECT_EQ(findField("jvl_mik"), nullptr); // names are case-sensitive
}

TEST(Catalogue, EveryReferencedFieldExistsWithTheRightKind)
{
    auto expectKind = [](const QString& name, FieldKind kind) {
        const FieldInfo* f = findField(name);
        ASSERT_NE(f, nullptr) << name.toStdString();
        EXPECT_EQ(f->kind, kind) << name.toStdString();
    };
    for (const Category& c : categories()) {
        expectKind(c.countField, FieldKind::Count);
        expectKind(c.valueField, FieldKind::Value);
        EXPECT_EQ(findField(c.countField)->tab, Tab::DaneZbiorcze);
    }
    for (const Grouping& g : groupings()) {
        expectKind(g.countSum, FieldKind::Count);
        expectKind(g.valueSum, FieldKind::Value);
    }
    for (const ActiveLostRow& r : activeLostRows()) {
        const FieldKind count = r.xmlTyp.isEmpty() ? FieldKind::Ratio : FieldKind::Count;
        const FieldKind value = r.xmlTyp.isEmpty() ? FieldKind::Ratio : FieldKind::Value;
        expectKind(r.countField, count);
        expectKind(r.valueField, value);
        EXPECT_EQ(findField(r.countField)->tab, Tab::AktywneStracone);
    }
    for (const Rule& r : rules()) {
        ASSERT_NE(findField(r.field), nullptr) << r.field.toStdString();
        EXPECT_EQ(findField(r.field)->tab, Tab::Zasady);
    }
}

TEST(Catalogue, GroupingsCoverEachOfThe32CategoriesOnceWith16DistinctSums)
{
    ASSERT_EQ(categories().size(), 32u);
    ASSERT_EQ(groupings().size(), 8u);
    std::vector<int> hits(categories().size(), 0);
    QSet<QString> sums;
    int previous = -1;
    for (const Grouping& g : groupings()) {
        for (int m : g.members) {
            ASSERT_GE(m, 0);
            ASSERT_LT(m, 32);
            ++hits[m];
            EXPECT_EQ(m, previous + 1) << "categories are listed block by block in column order";
            previous = m;
        }
        sums << g.countSum << g.valueSum;
        EXPECT_EQ(g.countHandler, categories()[g.members.front()].countField + "Exit");
        EXPECT_EQ(g.valueHandler, categories()[g.members.front()].valueField + "Exit");
    }
    for (int h : hits)
        EXPECT_EQ(h, 1);
    EXPECT_EQ(sums.size(), 16);
    for (const Category& c : categories())
        EXPECT_FALSE(sums.contains(c.countField) || sums.contains(c.valueField));
}

TEST(Catalogue, OnlyTheSectorSumsAreReadOnly)
{
    for (const Grouping& g : groupings()) {
        const bool sector = g.countSum == "sl_dzial";
        EXPECT_EQ(g.sumReadOnly, sector);
        EXPECT_EQ(findField(g.countSum)->readOnly, sector);
        EXPECT_EQ(findField(g.valueSum)->readOnly, sector);
    }
}

TEST(Catalogue, PozyczkiColumnsAreUniqueAndFollowTheNamingRule)
{
    QSet<QString> columns;
    for (const Category& c : categories()) {
        columns << c.countColumn << c.valueColumn;
        EXPECT_TRUE(c.countColumn.endsWith("_LS") || c.countColumn.startsWith("JVL_")) << c.countColumn.toStdString();
        EXPECT_TRUE(c.valueColumn.endsWith("_WS") || c.valueColumn.startsWith("JVW_")) << c.valueColumn.toStdString();
    }
    EXPECT_EQ(columns.size(), 64);
    EXPECT_EQ(categories()[15].countColumn, "US_LS"); // other services: field l_poz, column US
    EXPECT_EQ(categories()[15].countField, "l_poz");
}

TEST(Catalogue, XmlOrderIsAPermutationWithKnownEnds)
{
    const auto& order = xmlCategoryOrder();
    ASSERT_EQ(order.size(), 32u);
    QSet<int> distinct(order.begin(), order.end());
    EXPECT_EQ(distinct.size(), 32);
    const std::vector<std::pair<int, const char*>> spots{{0, "typ mikro"},
                                                         {4, "typ spoleczne"},
                                                         {8, "kwota do 10"},
                                                         {13, "kwota pow. 300"},
                                                         {14, "status kontynuujacy"},
                                                         {15, "status rozpoczynajacy"},
                                                         {16, "rodzaj rozpoczynajacy"},
                                                         {21, "pochodzenie miejskich"},
                                                         {22, "pochodzenie wiejskich"},
                                                         {23, "dzialalnosc PKD 01"},
                                                         {31, "dzialalnosc PKD 97"}};
    for (const auto& [pos, typ] : spots)
        EXPECT_EQ(categories()[order[pos]].xmlTyp, QString::fromUtf8(typ)) << pos;
    EXPECT_EQ(categories()[order[14]].countField, "l_kon");
    EXPECT_EQ(categories()[order[16]].countField, "l_pier");
}

TEST(Catalogue, ExactLabelsAsTheWindowAndPrintoutShowThem)
{
    const auto& c = categories();
    EXPECT_EQ(c[8].label, QStringLiteral("rolnictwo,leśnictwo, łowiectwo i rybactwo (PKD 01-03)"));
    EXPECT_EQ(c[23].label, QStringLiteral("rozpoczynający działalność gospodarczą (do 12 m-cy od zarejstrowania)"));
    EXPECT_EQ(c[31].label, QStringLiteral("obszar miejski (miasta powyżej 25 tys. miszkańców"));
    EXPECT_EQ(c[21].label, QStringLiteral("pow.120 - 300 tys"));
    EXPECT_EQ(c[4].printLabel, QStringLiteral("Ekonom. społ."));
    EXPECT_EQ(c[11].printLabel, QStringLiteral("Wytwarzanie i zaop..."));
    EXPECT_EQ(c[17].printLabel, QStringLiteral("<10 tys. zł"));
    EXPECT_EQ(groupings()[3].printTitle, QStringLiteral("WIELKOŚĆ UDZIELONEJ\rPOŻYCZKI"));
    EXPECT_EQ(groupings()[7].heading,
              QStringLiteral(
                  "Według miejsca zarejestrowania działalności gospodarczej lub miejsca pochodzenia pożyczkobiorcy"));
}

TEST(Catalogue, ActiveLostRowsKeepTheWindowAndFileSpellings)
{
    const auto& rows = activeLostRows();
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[4].number, "2.");
    EXPECT_TRUE(rows[4].caption.endsWith(QStringLiteral("podlegające widykacji")));
    EXPECT_TRUE(rows[4].xmlTyp.endsWith(QStringLiteral("podlegające windykacji")));
    EXPECT_EQ(rows[5].valueField, "Jv_poz_strac");
    EXPECT_EQ(rows[6].xmlTyp, "");
    EXPECT_EQ(rows[2].countColumn, "PO_31_180_L");
    EXPECT_EQ(rows[2].printLabel, QStringLiteral("-poż. o opóźnieniach od 31 do 90 dni"));
    EXPECT_EQ(findField("Jvl_wspol_strat")->suffix, " %");
    EXPECT_EQ(findField("Jvw_wspol_strat")->suffix, "");
    EXPECT_TRUE(findField("Jvw_poz_akt")->currency);
}

TEST(Catalogue, RulesInWindowOrderWithTheirLists)
{
    const auto& r = rules();
    ASSERT_EQ(r.size(), 13u);
    const QStringList order{"cb_fundusz", "cb_analiza", "cb_syt", "cb_kwal",     "jv_min_opr",
                            "jv_max",     "Okres_spl",  "cb_pot", "cb_wym_tech", "cb_wym_eko",
                            "cb_wym_usl", "cb_et_zaw",  "e_zinne"};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(r[i].field, order[i]);
    EXPECT_EQ(
        r[1].label,
        QStringLiteral("Fundusz udziela pożyczek po analizie  ryzyka niespłacenia i po ustanowieniu zabezpieczenia"));
    EXPECT_EQ(
        r[8].label,
        QStringLiteral("Podmiot spełnia wymagania w zakresie potencjału technicznego zgodnie z punktem II 1 "
                       "\"Standardu funduszu pożyczkowego i usługi finansowej polegającej na udzielaniu pożyczki\" "));
    EXPECT_EQ(
        r[11].label,
        QStringLiteral("Fundusz przestrzega zasad etyki zawodowej zgodnie z punktem II 4 "
                       "\"Standardu funduszu pożyczkowego i usługi finansowej polegającej na udzielaniu pożyczki\""));
    EXPECT_EQ(r[10].printLabel, QStringLiteral("Podmiot spełnia\rymagania w zakresie\rjakości usług"));

    EXPECT_EQ(findField("cb_fundusz")->items, (QStringList{"", "Tak", "Nie"}));
    EXPECT_EQ(findField("cb_et_zaw")->items, (QStringList{"", "Tak", "Nie", "Nie dotyczy"}));
    EXPECT_EQ(findField("cb_et_zaw")->maxLength, 5);
    EXPECT_EQ(findField("cb_forma_inst")->maxLength, 25);
    EXPECT_EQ(findField("cb_forma_inst")->items.value(2), QStringLiteral("Spółka Z O.O."));
    EXPECT_EQ(findField("e_zinne")->maxLength, 80);
    EXPECT_EQ(findField("e_nazwa_inst")->maxLength, 100);
    EXPECT_EQ(findField("Przyr_spad")->maxLength, 99);
    EXPECT_EQ(findField("jv_min_opr")->kind, FieldKind::Ratio);
    EXPECT_EQ(findField("jv_min_opr")->suffix, " %");
    EXPECT_TRUE(findField("jv_max")->currency);
    EXPECT_EQ(findField("Okres_spl")->kind, FieldKind::Count);
    EXPECT_EQ(findField("dt_rok_inst")->kind, FieldKind::Date);
}

TEST(Catalogue, FlagRulesInFileOrderAndPrintedRulesInSummaryOrder)
{
    const auto& flags = xmlFlagRules();
    ASSERT_EQ(flags.size(), 9u);
    const QStringList fileOrder{"cb_fundusz",  "cb_analiza", "cb_syt",     "cb_pot",   "cb_kwal",
                                "cb_wym_tech", "cb_wym_eko", "cb_wym_usl", "cb_et_zaw"};
    int threeState = 0;
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(flags[i], nullptr);
        EXPECT_EQ(flags[i]->field, fileOrder[i]);
        EXPECT_FALSE(flags[i]->xmlTyp.isEmpty());
        threeState += flags[i]->kind == RuleKind::Requirement;
    }
    EXPECT_EQ(threeState, 4);
    EXPECT_EQ(flags[5]->xmlTyp,
              "podmiot_spelnia_wymagania_w_zakresie_potencjalu_technicznego_zgodnie_z_punktem_ii_1_standardu_funduszu_"
              "pozyczkowego_i_uslugi_finansowej_polegajacej_na_udzielaniu_pozyczki");

    const auto& printed = printRules();
    ASSERT_EQ(printed.size(), 13u);
    QSet<const Rule*> distinct(printed.begin(), printed.end());
    EXPECT_EQ(distinct.size(), 13);
    EXPECT_FALSE(distinct.contains(nullptr));
    EXPECT_EQ(printed[1]->field, "jv_min_opr");
    EXPECT_EQ(printed[4]->field, "Okres_spl");
    EXPECT_EQ(printed[12]->field, "e_zinne");
}

TEST(Catalogue, GroupingOfMemberFindsRowsButNotSums)
{
    bool isCount = false;
    const Grouping* g = groupingOfMember("w_miej", &isCount);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->valueSum, "sw_zarej");
    EXPECT_FALSE(isCount);
    g = groupingOfMember("Jvl_ek", &isCount);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->countSum, "Jvl_r");
    EXPECT_TRUE(isCount);
    EXPECT_EQ(groupingOfMember("Jvl_r"), nullptr);
    EXPECT_EQ(groupingOfMember("e_nip_inst"), nullptr);
}

} // namespace

namespace {

TEST(FieldNames, NameTheSameFieldsAsTheCatalogueAndTheCategoriesInItsOrder)
{
    QStringList catalogue, named;
    for (const core::FieldInfo& f : core::fields())
        catalogue << f.name;
    for (int i = 0; i < core::kFieldCount; ++i)
        named << core::FieldName(catalogue.value(i, QStringLiteral("?"))).text();
    EXPECT_EQ(core::kFieldCount, int(core::fields().size()));
    catalogue.sort();
    named.sort();
    EXPECT_EQ(named, catalogue);
    ASSERT_EQ(core::kCategoryCount, int(core::categories().size()));
    for (int i = 0; i < core::kCategoryCount; ++i) {
        const std::string_view n = core::detail::kCategoryCountFields[i];
        EXPECT_EQ(QString::fromLatin1(n.data(), qsizetype(n.size())), core::categories()[i].countField) << i;
    }
}

TEST(FieldNames, ARunTimeNameIsCheckedWhenMade)
{
    EXPECT_EQ(core::FieldName(QStringLiteral("Jvw_po_180")).text(), "Jvw_po_180");
    EXPECT_EQ(core::FieldName(QStringLiteral("Jvw_po_180")), core::FieldName("Jvw_po_180"));
    EXPECT_THROW(core::FieldName(QStringLiteral("jvw_po_180")), std::logic_error); // names are case-sensitive
    EXPECT_THROW(core::FieldName{QString()}, std::logic_error);
}

} // namespace
