#include <gtest/gtest.h>

#include "period/EntryRules.h"

using namespace period;
using core::Money;

namespace {

struct NipCase {
    const char* text;
    NipCheck expected;
};

class NipCheckTest : public ::testing::TestWithParam<NipCase> {};

TEST_P(NipCheckTest, ClassifiesTheTaxNumber)
{
    EXPECT_EQ(checkNip(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NipCheckTest, ::testing::Values(
    NipCase{"", NipCheck::Empty},
    NipCase{"123-456-78-90", NipCheck::WrongLength},     // dashes between the groups: 13 characters
    NipCase{"12345678AB", NipCheck::NotDigits},
    NipCase{"1234567890", NipCheck::Ok},
    NipCase{"0000000000", NipCheck::Ok},                 // no check digit test
    NipCase{"12345.6789", NipCheck::NotDigits},          // a number with a point
    NipCase{"-123456789", NipCheck::NotDigits},          // a number with a sign
    NipCase{"+123456789", NipCheck::NotDigits},
    NipCase{" 123456789", NipCheck::NotDigits},          // blanks are kept, not trimmed
    NipCase{"１２３４５６７８９０", NipCheck::NotDigits},  // full-width digits are not 0-9
    NipCase{"123456789", NipCheck::WrongLength},
    NipCase{"12345678901", NipCheck::WrongLength},
    NipCase{"   ", NipCheck::WrongLength}
));
// clang-format on

TEST(NipWarning, TextsPerResult)
{
    EXPECT_EQ(nipWarning(NipCheck::WrongLength),
              QStringLiteral("Błędnie wprowadzony NIP. NIP musi składać się z dziesieciu cyfr."));
    EXPECT_EQ(nipWarning(NipCheck::NotDigits),
              QStringLiteral("Błędnie wprowadzony NIP. NIP musi składać się z samych cyfr."));
    EXPECT_EQ(nipWarning(NipCheck::Ok), "");
    EXPECT_EQ(nipWarning(NipCheck::Empty), "");
    EXPECT_EQ(kNipCaption, QStringLiteral("Błąd!"));
}

TEST(MemberLeft, RecomputesOnlyTheRowOfTheLeftField)
{
    core::PeriodSheet s;
    s.setCount("Jvl_mik", 2);
    s.setCount("Jvl_mal", 3);
    s.setCount("Jvl_in", 1);
    s.setCount("Jvl_ek", 4);
    s.setValue("Jvw_mik", Money::fromInt(50));
    s.setValue("Jvw_r", Money::fromInt(1)); // typed by hand
    ASSERT_TRUE(memberLeft(s, "Jvl_mal"));
    EXPECT_EQ(s.count("Jvl_r"), 10);
    EXPECT_EQ(s.value("Jvw_r"), Money::fromInt(1)); // the value row keeps its typed sum
    EXPECT_FALSE(s.count("Jvl_poz").has_value()); // other groupings untouched

    ASSERT_TRUE(memberLeft(s, "Jvw_ek"));
    EXPECT_EQ(s.value("Jvw_r"), Money::fromInt(50));
}

TEST(MemberLeft, ValueRowOfAreasSumsExactly)
{
    core::PeriodSheet s;
    s.setFromText("w_wiej", "1000,10");
    s.setFromText("w_miej", "2500.25");
    ASSERT_TRUE(memberLeft(s, "w_wiej"));
    EXPECT_EQ(s.value("sw_zarej"), Money::parse("3500.35"));
}

TEST(MemberLeft, SumAndForeignFieldsAreNoMembers)
{
    core::PeriodSheet s;
    s.setCount("Jvl_ra", 77);
    s.setCount("Jvl_300", 1);
    EXPECT_FALSE(memberLeft(s, "Jvl_ra"));
    EXPECT_EQ(s.count("Jvl_ra"), 77);
    EXPECT_FALSE(memberLeft(s, "e_nip_inst"));
    EXPECT_FALSE(memberLeft(s, "Jvl_poz_akt"));
    // Leaving a member then overwrites the hand-typed sum.
    EXPECT_TRUE(memberLeft(s, "Jvl_300"));
    EXPECT_EQ(s.count("Jvl_ra"), 1);
}

TEST(RecomputeRowOfSum, FindsTheRowBySumName)
{
    core::PeriodSheet s;
    s.setCount("l_rol", 4);
    s.setCount("l_in", 5);
    s.setValue("w_kob", Money::fromInt(7));
    recomputeRowOfSum(s, "sl_dzial");
    recomputeRowOfSum(s, "sw_plec");
    EXPECT_EQ(s.count("sl_dzial"), 9);
    EXPECT_EQ(s.value("sw_plec"), Money::fromInt(7));
    EXPECT_THROW(recomputeRowOfSum(s, "l_rol"), std::logic_error);
}

} // namespace
