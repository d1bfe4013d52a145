// The report check with the contract register of a real import: the totals of "Dane zbiorcze"
// that disagree are explained contract by contract; a figure edited after the import is named and
// its block's difference is then no longer explained; a period without a register says so.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "check/ReportCheck.h"
#include "core/Catalogue.h"
#include "import/ImportTestEnv.h"

using fixtures::ContractSpec;

namespace {

struct CheckEnv : importtest::Env {
    CheckEnv()
    {
        // Contract 1 has no purpose, contract 2 no PKD code; contract 3 is classified everywhere.
        ContractSpec noPurpose;
        noPurpose.id = 1;
        noPurpose.purpose = std::nullopt;
        noPurpose.firmName = QStringLiteral("Piekarnia Nowak");
        loan.addContract(noPurpose);
        ContractSpec noPkd;
        noPkd.id = 2;
        noPkd.pkd = {};
        noPkd.firmName = QStringLiteral("Warsztat Lis");
        noPkd.amount = core::Money::fromInt(25000);
        loan.addContract(noPkd);
        ContractSpec fine;
        fine.id = 3;
        loan.addContract(fine);
        prompter.setDefaultAnswer(true);
        const auto outcome = import::runImport(s, shown, core::Period::fromMonths(1, 2013, 12, 2013), services());
        if (outcome.result != import::ImportResult::New)
            throw std::runtime_error("import failed");
    }
    std::vector<check::Finding> findings() { return check::checkShownPeriod(s, shown); }
    // The findings about the figures (not the rules and operator data a bare import leaves empty).
    std::vector<check::Finding> figureFindings()
    {
        std::vector<check::Finding> out;
        for (const check::Finding& f : findings()) {
            const core::FieldInfo* info = core::findField(f.field);
            if (info && (info->tab == core::Tab::DaneZbiorcze || info->tab == core::Tab::AktywneStracone))
                out.push_back(f);
        }
        return out;
    }
};

QString describe(const std::vector<check::Finding>& list)
{
    QString out;
    for (const check::Finding& f : list)
        out += check::findingLine(f) + QStringLiteral(" [") + f.field + QStringLiteral("]\n");
    return out;
}

const check::Finding* byField(const std::vector<check::Finding>& list, const char* field)
{
    for (const check::Finding& f : list)
        if (f.field == QLatin1String(field))
            return &f;
    return nullptr;
}

TEST(RegisterCheck, BlockDifferencesAreExplainedContractByContract)
{
    CheckEnv env;
    const auto found = env.figureFindings();
    // Purpose and sector lack one contract each, by count and by value; nothing else.
    ASSERT_EQ(found.size(), 4u) << describe(found).toStdString();
    const check::Finding* purpose = byField(found, "Jvl_poz");
    ASSERT_TRUE(purpose) << describe(found).toStdString();
    EXPECT_EQ(purpose->severity, check::Severity::Note);
    EXPECT_TRUE(
        purpose->text.contains(QStringLiteral("razem 2, a blok „Według wielkości udzielonej pożyczki” 3 (różnica 1)")))
        << purpose->text.toStdString();
    EXPECT_TRUE(purpose->text.contains(
        QStringLiteral("umowy bez kategorii w tym bloku: 1 (Piekarnia Nowak, Brak przeznaczenia)")))
        << purpose->text.toStdString();
    const check::Finding* sector = byField(found, "sw_dzial");
    ASSERT_TRUE(sector) << describe(found).toStdString();
    EXPECT_TRUE(sector->text.contains(QStringLiteral("(różnica 25\u00a0000,00)"))) << sector->text.toStdString();
    EXPECT_TRUE(sector->text.contains(QStringLiteral("2 (Warsztat Lis, Brak numeru PKD)")))
        << sector->text.toStdString();
}

// Edited after the import: the field is named against the register, and the block's difference
// is no longer explained by it (an error); typed back, both are gone.
TEST(RegisterCheck, AFigureEditedAfterTheImportIsNamed)
{
    CheckEnv env;
    const qint64 imported = env.shown.sheet.countOrZero("Jvl_obr");
    env.shown.sheet.setCount("Jvl_obr", imported - 1);
    auto found = env.figureFindings();
    const check::Finding* edited = byField(found, "Jvl_obr");
    ASSERT_TRUE(edited) << describe(found).toStdString();
    EXPECT_EQ(edited->severity, check::Severity::Note);
    EXPECT_TRUE(
        edited->text.contains(QStringLiteral("wynosi %1, a według rejestru umów %2").arg(imported - 1).arg(imported)))
        << edited->text.toStdString();
    EXPECT_TRUE(edited->text.contains(core::fieldLabel("Jvl_obr")));
    const check::Finding* block = byField(found, "Jvl_poz");
    ASSERT_TRUE(block) << describe(found).toStdString();
    EXPECT_EQ(block->severity, check::Severity::Error);
    EXPECT_TRUE(block->text.contains(QStringLiteral("rejestr umów nie wyjaśnia różnicy"))) << block->text.toStdString();

    env.shown.sheet.setCount("Jvl_obr", imported);
    found = env.figureFindings();
    EXPECT_FALSE(byField(found, "Jvl_obr")) << describe(found).toStdString();
    ASSERT_TRUE(byField(found, "Jvl_poz"));
    EXPECT_EQ(byField(found, "Jvl_poz")->severity, check::Severity::Note);
}

// The loss ratio against the register: edited, it is an error naming what the register gives.
TEST(RegisterCheck, LossRatioIsRecomputedFromTheRegister)
{
    CheckEnv env;
    env.shown.sheet.setValue("Jvl_wspol_strat", core::Money::fromInt(10));
    const auto found = env.figureFindings();
    const check::Finding* ratio = byField(found, "Jvl_wspol_strat");
    ASSERT_TRUE(ratio) << describe(found).toStdString();
    EXPECT_EQ(ratio->severity, check::Severity::Error);
    EXPECT_TRUE(ratio->text.contains(QStringLiteral("z rejestru umów (straconych 0, aktywnych 3) wynika 0 %")))
        << ratio->text.toStdString();
}

TEST(RegisterCheck, APeriodWithoutItsRegisterSaysSo)
{
    CheckEnv env;
    env.s.db.reporting().commitRetaining();
    // As an older version left it: no rows, and no note that a register was stored.
    env.s.db.ksu.executeImmediate(QStringLiteral("delete from REJESTR_UMOW"));
    env.s.db.ksu.executeImmediate(QStringLiteral("delete from REJESTR_UMOW_OKRESY"));
    const auto found = env.findings();
    bool said = false;
    for (const check::Finding& f : found)
        said = said || f.text.startsWith(QStringLiteral("Okres nie ma rejestru umów"));
    EXPECT_TRUE(said) << describe(found).toStdString();
    const check::Finding* purpose = byField(found, "Jvl_poz");
    ASSERT_TRUE(purpose);
    EXPECT_TRUE(purpose->text.contains(QStringLiteral("okres nie ma rejestru umów, który wyjaśniłby różnicę")));
}

// A contract whose client has no name is named by its number and reason alone.
TEST(RegisterCheck, AContractWithoutAClientNameReadsWithoutAnEmptyPart)
{
    CheckEnv env;
    env.s.db.reporting().commitRetaining();
    env.s.db.ksu.executeImmediate(QStringLiteral("update REJESTR_UMOW set KLIENT=NULL where IDUMOWY=1"));
    env.s.db.ksu.executeImmediate(QStringLiteral("update REJESTR_UMOW set KLIENT='' where IDUMOWY=2"));
    const auto found = env.figureFindings();
    const check::Finding* purpose = byField(found, "Jvl_poz");
    const check::Finding* sector = byField(found, "sw_dzial");
    ASSERT_TRUE(purpose && sector) << describe(found).toStdString();
    EXPECT_TRUE(purpose->text.contains(QStringLiteral("w tym bloku: 1 (Brak przeznaczenia).")))
        << purpose->text.toStdString();
    EXPECT_TRUE(sector->text.contains(QStringLiteral("w tym bloku: 2 (Brak numeru PKD).")))
        << sector->text.toStdString();
    for (const check::Finding& f : found)
        EXPECT_FALSE(f.text.contains(QStringLiteral("(, "))) << f.text.toStdString();
}

} // namespace
