// The one 8-bit code page decoder of the program.
#include <gtest/gtest.h>

#include "core/Codepage.h"

namespace {

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int c : b)
        out.append(char(c));
    return out;
}

struct Case {
    const char* name;
    QByteArray cp1250;
    QString text;
};

// Windows-1250 bytes of Polish names, among them pairs that happen to be valid UTF-8
// (Ó Ł = D3 A3, Ó Ż = D3 AF), which a guess by the bytes would read wrongly.
TEST(Codepage, PolishLettersBothWays)
{
    const Case cases[] = {
        {"all Polish letters",
         bytes({0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF, 0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F,
                0xBF}),
         QStringLiteral("ĄĆĘŁŃÓŚŹŻąćęłńóśźż")},
        {"valid UTF-8 by chance", QByteArray("SP") + bytes({0xD3, 0xA3}) + QByteArray("DZIELCZY"),
         QStringLiteral("SPÓŁDZIELCZY")},
        {"another", QByteArray("R") + bytes({0xD3, 0xAF}) + QByteArray("AN"), QStringLiteral("RÓŻAN")},
        {"plain ASCII", QByteArray("Fundacja 123"), QStringLiteral("Fundacja 123")},
        {"euro and quotes", bytes({0x80, 0x84, 0x94}), QStringLiteral("€„”")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::decodeWindows1250(c.cp1250), c.text);
        const auto back = core::encodeWindows1250(c.text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.cp1250);
    }
}

TEST(Codepage, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = core::decodeWindows1250(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0x81), QChar(0x81)); // undefined in the code page: the C1 character
    EXPECT_EQ(core::encodeWindows1250(text).value(), all);
}

TEST(Codepage, TextOutsideTheCodePageIsNotEncoded)
{
    EXPECT_FALSE(core::encodeWindows1250(QStringLiteral("Жук")).has_value());
    EXPECT_FALSE(core::encodeWindows1250(QStringLiteral("a\U0001F600")).has_value());
}

TEST(Codepage, Utf8FileIsRecognised)
{
    EXPECT_TRUE(core::looksLikeUtf8(QStringLiteral("Kapitał").toUtf8()));
    EXPECT_FALSE(core::looksLikeUtf8(QByteArray("Kapital"))); // nothing multi-byte
    EXPECT_FALSE(core::looksLikeUtf8(core::encodeWindows1250(QStringLiteral("Kapitał")).value()));
    EXPECT_FALSE(core::looksLikeUtf8(bytes({0xC3}))); // cut sequence
}

TEST(Codepage, ByName)
{
    EXPECT_EQ(core::Codepage::byName(QStringLiteral("CP1250"))->name(), QStringLiteral("windows-1250"));
    EXPECT_EQ(core::Codepage::byName(QString())->name(), QStringLiteral("windows-1250"));
    EXPECT_EQ(core::Codepage::byName(QStringLiteral("latin2"))->decode(bytes({0xB1})), QStringLiteral("ą"));
    EXPECT_EQ(core::Codepage::byName(QStringLiteral("windows-1252"))->decode(bytes({0xE9})), QStringLiteral("é"));
    EXPECT_FALSE(core::Codepage::byName(QStringLiteral("klingon")).has_value());
}

} // namespace
