// The forms of NIP, REGON and KRS the report check accepts.
#include <gtest/gtest.h>

#include "check/IdNumbers.h"

namespace {

struct IdCase {
    const char* text;
    bool nip;
    bool regon;
    bool krs;
};

class IdNumbers : public ::testing::TestWithParam<IdCase> {};

TEST_P(IdNumbers, FormAndCheckDigit)
{
    const IdCase& c = GetParam();
    const QString digits = check::digitsOf(QString::fromUtf8(c.text));
    EXPECT_EQ(check::nipValid(digits), c.nip) << c.text;
    EXPECT_EQ(check::regonValid(digits), c.regon) << c.text;
    EXPECT_EQ(check::krsForm(digits), c.krs) << c.text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, IdNumbers, ::testing::Values(
    IdCase{"5261040828", true, false, true},          // a valid NIP (ten digits: a KRS form too)
    IdCase{"526-104-08-28", true, false, true},       // written with hyphens
    IdCase{"526 104 08 28", true, false, true},
    IdCase{"5261040829", false, false, true},         // last digit off by one
    IdCase{"1234567890", false, false, true},         // the weighted sum leaves 10: no NIP has it
    IdCase{"1000000160", false, false, true},         // remainder 10 with a 0 in its place
    IdCase{"526104082", false, false, false},         // nine digits, not a REGON either
    IdCase{"123456785", false, true, false},          // REGON of nine digits
    IdCase{"732512348", false, true, false},
    IdCase{"123456786", false, false, false},
    IdCase{"12345678512347", false, true, false},     // fourteen digits on a valid nine
    IdCase{"12345678512348", false, false, false},
    IdCase{"12345678612347", false, false, false},    // the first nine are no REGON
    IdCase{"0000123456", false, false, true},         // KRS: ten digits, leading zeros kept
    IdCase{"KRS 0000123456", false, false, false},    // letters: no number
    IdCase{"", false, false, false}));
// clang-format on

} // namespace
