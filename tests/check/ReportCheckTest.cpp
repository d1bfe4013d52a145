// The report check on a real reporting database: a period stored as a clean import leaves it has
// no finding; each case puts one fault in (in the sheet as shown or in the stored rows), the
// finding appears, naming its field; mended, the period is clean again.
#include <gtest/gtest.h>

#include <functional>

#include "check/CheckedPeriod.h"
#include "check/ReportCheck.h"
#include "core/Catalogue.h"

using testsupport::money;

namespace {

QString describe(const std::vector<check::Finding>& list)
{
    QString out;
    for (const check::Finding& f : list)
        out += check::findingLine(f) + QStringLiteral(" [") + f.field + QStringLiteral("]\n");
    return out;
}

TEST(ReportCheck, ACleanPeriodHasNoFinding)
{
    testsupport::CheckedPeriodDb db;
    const auto found = db.findings();
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

struct FaultCase {
    const char* name;
    std::function<void(testsupport::CheckedPeriodDb&)> fault;
    std::function<void(testsupport::CheckedPeriodDb&)> mend;
    check::Severity severity;
    const char* field; // the field the finding names ("" when it names none)
    const char* fragment; // a piece of its text
};

void setText(testsupport::CheckedPeriodDb& db, const char* field, const QString& text)
{
    db.shown.sheet.setText(QString::fromLatin1(field), text);
}

const check::Severity kError = check::Severity::Error;
const check::Severity kNote = check::Severity::Note;

// clang-format off
const FaultCase kCases[] = {
    {"NipCheckDigit", [](auto& db) { setText(db, "e_nip_inst", "5261040829"); },
        [](auto& db) { setText(db, "e_nip_inst", "5261040828"); }, kError, "e_nip_inst", "cyfrę kontrolną"},
    {"NipRemainderTen", [](auto& db) { setText(db, "e_nip_inst", "1234567890"); },
        [](auto& db) { setText(db, "e_nip_inst", "526-104-08-28"); }, kError, "e_nip_inst", "„NIP” 1234567890"},
    {"NipNotTenDigits", [](auto& db) { setText(db, "e_nip_inst", "52610408"); },
        [](auto& db) { setText(db, "e_nip_inst", "5261040828"); }, kError, "e_nip_inst", "dziesięciu cyfr"},
    {"NipEmpty", [](auto& db) { setText(db, "e_nip_inst", ""); },
        [](auto& db) { setText(db, "e_nip_inst", "5261040828"); }, kNote, "e_nip_inst", "nie jest wypełniony"},
    {"KrsNoNumber", [](auto& db) { setText(db, "e_krs_inst", "KRS 1"); },
        [](auto& db) { setText(db, "e_krs_inst", ""); }, kNote, "e_krs_inst", "(10 cyfr)"},
    {"RegonCheckDigit", [](auto& db) { setText(db, "e_krs_inst", "123456786"); },
        [](auto& db) { setText(db, "e_krs_inst", "123456785"); }, kError, "e_krs_inst", "REGON"},
    {"Regon14CheckDigit", [](auto& db) { setText(db, "e_krs_inst", "12345678512348"); },
        [](auto& db) { setText(db, "e_krs_inst", "12345678512347"); }, kError, "e_krs_inst", "REGON"},
    {"RuleUnanswered", [](auto& db) { setText(db, "cb_fundusz", ""); },
        [](auto& db) { setText(db, "cb_fundusz", "Nie"); }, kError, "cb_fundusz", "brak odpowiedzi; w pliku byłoby false"},
    {"RequirementUnanswered", [](auto& db) { setText(db, "cb_et_zaw", ""); },
        [](auto& db) { setText(db, "cb_et_zaw", "Nie dotyczy"); }, kError, "cb_et_zaw", "w pliku byłoby nie_dotyczy"},
    {"TwoStateRuleNotApplicable", [](auto& db) { setText(db, "cb_kwal", "Nie dotyczy"); },
        [](auto& db) { setText(db, "cb_kwal", "Tak"); }, kError, "cb_kwal", "nie należy do listy"},
    // The file takes only the exact answer: "Tak " and " Tak" are written false, as "tak" is.
    {"YesWithATrailingBlank", [](auto& db) { setText(db, "cb_fundusz", "Tak "); },
        [](auto& db) { setText(db, "cb_fundusz", "Tak"); }, kError, "cb_fundusz", "odpowiedź „Tak ” ma odstęp na początku albo na końcu, a plik przyjmuje tylko odpowiedź z listy bez zmian; w pliku byłoby false"},
    {"YesWithALeadingBlank", [](auto& db) { setText(db, "cb_fundusz", " Tak"); },
        [](auto& db) { setText(db, "cb_fundusz", "Tak"); }, kError, "cb_fundusz", "„ Tak” ma odstęp"},
    {"YesInLowerCase", [](auto& db) { setText(db, "cb_fundusz", "tak"); },
        [](auto& db) { setText(db, "cb_fundusz", "Tak"); }, kError, "cb_fundusz", "„tak” nie należy do listy; w pliku byłoby false"},
    {"RequirementWithATrailingBlank", [](auto& db) { setText(db, "cb_et_zaw", "Tak\t"); },
        [](auto& db) { setText(db, "cb_et_zaw", "Nie"); }, kError, "cb_et_zaw", "ma odstęp na początku albo na końcu, a plik przyjmuje tylko odpowiedź z listy bez zmian; w pliku byłoby nie_dotyczy"},
    {"MaximumLoanEmpty", [](auto& db) { db.shown.sheet.setValue("jv_max", std::nullopt); },
        [](auto& db) { db.shown.sheet.setValue("jv_max", money("1")); }, kError, "jv_max", "brak wartości"},
    {"RepaymentPeriodZero", [](auto& db) { db.shown.sheet.setCount("Okres_spl", 0); },
        [](auto& db) { db.shown.sheet.setCount("Okres_spl", 12); }, kNote, "Okres_spl", "wynosi 0"},
    {"StatisticsNeverStored", [](auto& db) { db.exec("delete from POZYCZKI"); },
        [](auto& db) { db.storeRows(false, true, false); }, kError, "", "zakładki „Dane zbiorcze”"},
    {"RulesStoredTwice", [](auto& db) { db.storeRows(true, false, false); },
        [](auto& db) { db.exec("delete from ZASADY where ID_ZAS=2"); }, kError, "", "2 zapisy danych zakładki „Zasady gospodarowania”"},
    {"ActiveLostNeverStored", [](auto& db) { db.exec("delete from AKT_STR"); },
        [](auto& db) { db.storeRows(false, false, true); }, kError, "", "„Aktywne i stracone pożyczki”"},
    {"CapitalChangeNeverStored", [](auto& db) { db.exec("delete from DANE_KAP where ZRODLO=0"); },
        [](auto& db) { db.storeRows(false, false, false); }, kNote, "", "zmiany kapitału"},
    {"PurposeBlockShort", [](auto& db) { db.shown.sheet.setCount("Jvl_inw", 0); },
        [](auto& db) { db.shown.sheet.setCount("Jvl_inw", 1); }, kError, "Jvl_poz", "razem 2, a blok „Według wielkości udzielonej pożyczki” 3 (różnica 1); rejestr umów nie wyjaśnia różnicy"},
    {"SectorValueShort", [](auto& db) { db.shown.sheet.setValue("w_gor", money("14999.99")); },
        [](auto& db) { db.shown.sheet.setValue("w_gor", money("15000")); }, kError, "sw_dzial", "(różnica 0,01); rejestr umów nie wyjaśnia"},
    // The type block's total leaves "w tym" out (it is part of "Inne") and says so: the window's sum shows 5.
    {"TypeBlockTotalSaysWhatItAdds", [](auto& db) { db.shown.sheet.setCount("Jvl_in", 1); db.shown.sheet.setCount("Jvl_ek", 1); },
        [](auto& db) { db.shown.sheet.setCount("Jvl_in", 0); db.shown.sheet.setCount("Jvl_ek", 0); }, kError, "Jvl_r",
        ": pola bloku bez „w tym inst ekon i społ” (zawiera się w „Inne”) dają razem 4, a blok „Według wielkości udzielonej pożyczki” 3 (różnica -1)"},
    {"SocialEconomyAboveOther", [](auto& db) { db.shown.sheet.setCount("Jvl_ek", 1); },
        [](auto& db) { db.shown.sheet.setCount("Jvl_ek", 0); }, kError, "Jvl_ek", "większa niż „Inne”"},
    {"CountFieldEmpty", [](auto& db) { db.shown.sheet.setCount("l_tran", std::nullopt); },
        [](auto& db) { db.shown.sheet.setCount("l_tran", 0); }, kError, "l_tran", "pusta liczba"},
    {"ValueFieldEmpty", [](auto& db) { db.shown.sheet.setValue("Jvw_pw", std::nullopt); },
        [](auto& db) { db.shown.sheet.setValue("Jvw_pw", money("0")); }, kNote, "Jvw_pw", "w pliku byłoby 0.00"},
    {"ActiveNotItsParts", [](auto& db) { db.shown.sheet.setValue("Jvw_po_180", money("0.01")); },
        [](auto& db) { db.shown.sheet.setValue("Jvw_po_180", money("0")); }, kError, "Jvw_poz_akt", "1 a., 1 b. i 1 c."},
    {"LossRatioEdited", [](auto& db) { db.shown.sheet.setValue("Jvl_wspol_strat", money("20")); },
        [](auto& db) { db.shown.sheet.setValue("Jvl_wspol_strat", money("25")); }, kError, "Jvl_wspol_strat", "wynika 25 %"},
    {"CountEditedAfterImport", [](auto& db) { db.shown.sheet.setCount("Jvl_poz_strac", 3); },
        [](auto& db) { db.shown.sheet.setCount("Jvl_poz_strac", 1); }, kNote, "Jvl_poz_strac", "wynosi 3, a według rejestru umów 1"},
    {"ValueEditedAfterImport", [](auto& db) { db.shown.sheet.setValue("w_kob", money("45000.01")); },
        [](auto& db) { db.shown.sheet.setValue("w_kob", money("45000")); }, kNote, "w_kob", "według rejestru umów 45\u00a0000,00: kwotę zmieniono"},
    {"ValueRatioEdited", [](auto& db) { db.shown.sheet.setValue("Jvw_wspol_strat", money("6")); },
        [](auto& db) { db.shown.sheet.setValue("Jvw_wspol_strat", money("5")); }, kNote, "Jvw_wspol_strat", "wynika 5."},
    {"ForbiddenCharacterInAField", [](auto& db) { setText(db, "Przyr_spad", QStringLiteral("Dota") + QChar(7) + QStringLiteral("cja")); },
        [](auto& db) { setText(db, "Przyr_spad", "Dotacja"); }, kNote, "Przyr_spad", "U+0007 na pozycji 5"},
    {"ForbiddenCharacterInASource", [](auto& db) { db.exec(QStringLiteral("update DANE_KAP set NAZWA='Ba' || ascii_char(1) || 'nk' where ZRODLO=1")); },
        [](auto& db) { db.exec("update DANE_KAP set NAZWA='Bank' where ZRODLO=1"); }, kNote, "", "źródło kapitału „Ba nk”"},
    {"ComponentWithoutValue", [](auto& db) { db.exec("update KAPITAL_FUND set WARTOSC=NULL"); },
        [](auto& db) { db.exec("update KAPITAL_FUND set WARTOSC=0"); }, kError, "", "składnik „Dotacja” (grupa „Kapitał własny”) nie ma wartości"},
    {"CapitalChangeWithoutReason", [](auto& db) { setText(db, "Przyr_spad", " "); },
        [](auto& db) { db.shown.sheet.setValue("Prz_kw", money("0")); }, kNote, "Przyr_spad", "jest pusta"},
};
// clang-format on

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportCheckFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ReportCheckFault, FoundWhileThereAndGoneWhenMended)
{
    const FaultCase& c = GetParam();
    testsupport::CheckedPeriodDb db;
    c.fault(db);
    const auto found = db.findings();
    const QString fragment = QString::fromUtf8(c.fragment);
    auto matches = [&](const check::Finding& f) {
        return f.severity == c.severity && f.field == QLatin1String(c.field) && f.text.contains(fragment);
    };
    EXPECT_EQ(std::count_if(found.begin(), found.end(), matches), 1) << describe(found).toStdString();
    // A field's finding names it by its window label.
    if (*c.field) {
        for (const check::Finding& f : found)
            if (matches(f)) {
                EXPECT_TRUE(f.text.contains(core::fieldLabel(f.field))) << f.text.toStdString();
            }
    }
    c.mend(db);
    const auto after = db.findings();
    EXPECT_TRUE(after.empty()) << describe(after).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, ReportCheckFault, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Without a register the ratio is recomputed from the fields it is made of.
TEST(ReportCheck, WithoutARegisterTheLossRatioComesFromItsFields)
{
    testsupport::CheckedPeriodDb db;
    db.exec("delete from REJESTR_UMOW");
    db.exec("delete from REJESTR_UMOW_OKRESY");
    auto found = db.findings();
    ASSERT_EQ(found.size(), 1u) << describe(found).toStdString();
    EXPECT_TRUE(found[0].text.startsWith(QStringLiteral("Okres nie ma rejestru umów")))
        << describe(found).toStdString();
    db.shown.sheet.setCount("Jvl_poz_strac", 3);
    found = db.findings();
    ASSERT_EQ(found.size(), 2u) << describe(found).toStdString();
    EXPECT_EQ(found[0].field, "Jvl_wspol_strat");
    EXPECT_TRUE(found[0].text.contains(QStringLiteral("z liczby pożyczek straconych (3) i aktywnych (4) wynika 75 %")))
        << describe(found).toStdString();
    db.shown.sheet.setValue("Jvl_wspol_strat", money("75"));
    EXPECT_EQ(db.findings().size(), 1u);
}

// Errors come before notes, whatever the order of the tabs they are on.
TEST(ReportCheck, ErrorsComeFirst)
{
    testsupport::CheckedPeriodDb db;
    db.shown.sheet.setText("e_nip_inst", QString()); // a note, on the first tab
    db.shown.sheet.setValue("Jvl_wspol_strat", money("1")); // an error, on the last
    const auto found = db.findings();
    ASSERT_EQ(found.size(), 2u) << describe(found).toStdString();
    EXPECT_EQ(found[0].severity, check::Severity::Error);
    EXPECT_EQ(check::findingLine(found[0]).left(6), QStringLiteral("BŁĄD: "));
    EXPECT_EQ(check::findingLine(found[1]).left(7), QStringLiteral("UWAGA: "));
    EXPECT_TRUE(check::hasErrors(found));
}

} // namespace
