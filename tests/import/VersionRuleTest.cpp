// The loan-accounting program's version rule: which version texts pass, the warning, and the
// conversion error of a text without digits.
#include <gtest/gtest.h>

#include "data/VersionRule.h"
#include "import/ImportTestEnv.h"

using testsupport::RecordingPrompter;

struct VersionCase {
    const char* w;
    bool passes;
};

class VersionRuleCases : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionRuleCases, Decides)
{
    EXPECT_EQ(data::versionPasses(QString::fromUtf8(GetParam().w)), GetParam().passes) << GetParam().w;
}

// N is made of the first two digits wherever they stand, so "4.16P" reads 41 and every 4.1x
// version passes on N alone; L is the third character from the end.
INSTANTIATE_TEST_SUITE_P(Table, VersionRuleCases,
                         ::testing::Values(VersionCase{"4.16P", true}, // N = 41
                                           VersionCase{"4.09A", true}, // N = 40
                                           VersionCase{"1.15P", false}, // N = 11
                                           VersionCase{"1.6", false}, // N = 16, L = '1'
                                           VersionCase{"17", true},
                                           VersionCase{"16", false}, // N = 16 and no third character from the end
                                           VersionCase{"5", false}, // a single digit is N
                                           VersionCase{"16P00", true}, // N = 16, L = 'P'
                                           VersionCase{"16Z.1", true}, // L = 'Z'
                                           VersionCase{"16O00", false}, // L = 'O' is before P
                                           VersionCase{"16Q00", false}, // Q is not among P, R..Z
                                           VersionCase{"16p00", false}, // lower case does not count
                                           VersionCase{"16.0P", false}, // L = '.'
                                           VersionCase{"v1x6yRab", true}, // other characters skipped: N = 16, L = 'R'
                                           VersionCase{"09.9Z", false})); // N = 9

TEST(VersionRule, TextWithoutDigitsIsAConversionError)
{
    for (const char* w : {"", "wersja", "P.R"}) {
        try {
            data::versionPasses(QString::fromLatin1(w));
            ADD_FAILURE() << "no error for '" << w << "'";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("nie zawiera numeru"))) << e.what();
        }
    }
}

struct ApplyCase {
    std::optional<QString> wersja;
    bool warned;
};

class ApplyVersionRule : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyVersionRule, WarnsThroughThePrompterAndGoesOn)
{
    importtest::Env env;
    env.loan.setVersion(GetParam().wersja);
    data::applyVersionRule(env.s.db.loanAccounting(), &env.prompter);
    const auto warnings = env.prompter.shownOf(RecordingPrompter::Kind::Warning);
    ASSERT_EQ(env.prompter.shown().size(), warnings.size());
    if (GetParam().warned) {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].caption, QStringLiteral("Ostrzeżenie"));
        EXPECT_EQ(warnings[0].text,
                  QStringLiteral("Brak wymaganej wersji orpogramowania tarvo, aby móc korzystać w pełni z TarvoRS "
                                 "należy zainstalować aktualizację przynajmniej do wersji 4.16P"));
    } else {
        EXPECT_TRUE(warnings.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Firma, ApplyVersionRule,
                         ::testing::Values(ApplyCase{QStringLiteral("4.16P"), false},
                                           ApplyCase{QStringLiteral("1.15P"), true},
                                           ApplyCase{QStringLiteral("16.0P"), true}));

TEST(ApplyVersionRule, MissingVersionStopsTheCaller)
{
    importtest::Env env;
    env.loan.setVersion(std::nullopt);
    EXPECT_THROW(data::applyVersionRule(env.s.db.loanAccounting(), &env.prompter), std::runtime_error);
    env.loan.execute(QStringLiteral("delete from firma"));
    EXPECT_THROW(data::applyVersionRule(env.s.db.loanAccounting(), &env.prompter), std::runtime_error);
    EXPECT_TRUE(env.prompter.shown().empty());
}
