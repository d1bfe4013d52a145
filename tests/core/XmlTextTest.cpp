// The one rule of characters an XML 1.0 file cannot hold, at its edges.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "core/XmlText.h"

namespace {

QString chars(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s += QChar(u);
    return s;
}

struct Case {
    const char* name;
    QString in;
    QString safe; // forbidden characters as spaces
    QString without; // forbidden characters left out
    qsizetype first;
};

TEST(XmlText, ForbiddenCharactersBecomeSpacesOrGo)
{
    const QString pair = chars({0xD83D, 0xDE00}); // U+1F600, a character of a higher plane
    const std::vector<Case> cases{
        {"plain", QStringLiteral("Kapitał & <wkład>"), QStringLiteral("Kapitał & <wkład>"),
         QStringLiteral("Kapitał & <wkład>"), -1},
        {"allowedControls", chars({'a', 0x09, 'b', 0x0A, 'c', 0x0D}), chars({'a', 0x09, 'b', 0x0A, 'c', 0x0D}),
         chars({'a', 0x09, 'b', 0x0A, 'c', 0x0D}), -1},
        {"nul", chars({'a', 0x00, 'b'}), "a b", "ab", 1},
        {"u0001", chars({0x01, 'x'}), " x", "x", 0},
        {"verticalTabAndFormFeed", chars({'a', 0x0B, 0x0C}), "a  ", "a", 1},
        {"u001F", chars({'z', 0x1F}), "z ", "z", 1},
        {"spaceAndDeleteAllowed", chars({0x20, 0x7F, 0x85}), chars({0x20, 0x7F, 0x85}), chars({0x20, 0x7F, 0x85}), -1},
        {"nonCharacters", chars({0xFFFE, 'q', 0xFFFF}), " q ", "q", 0},
        {"lastAllowedOfThePlane", chars({0xFFFD, 0xE000, 0xD7FF}), chars({0xFFFD, 0xE000, 0xD7FF}),
         chars({0xFFFD, 0xE000, 0xD7FF}), -1},
        {"surrogatePair", "a" + pair, "a" + pair, "a" + pair, -1},
        {"loneHigh", chars({'a', 0xD83D, 'b'}), "a b", "ab", 1},
        {"loneLowAtTheStart", chars({0xDE00, 'b'}), " b", "b", 0},
        {"highAtTheEnd", chars({'a', 0xD83D}), "a ", "a", 1},
        {"pairsOutOfOrder", chars({0xDE00, 0xD83D}), "  ", "", 0},
        {"empty", QString(), QString(), QString(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::xmlSafe(c.in), c.safe);
        EXPECT_EQ(core::withoutXmlForbidden(c.in), c.without);
        EXPECT_EQ(core::firstXmlForbidden(c.in), c.first);
        EXPECT_EQ(core::hasXmlForbidden(c.in), c.first >= 0);
        EXPECT_EQ(core::xmlSafe(c.in).size(), c.in.size());
    }
}

bool parses(const QString& document)
{
    QXmlStreamReader reader(document);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// Every code unit of the first plane: what the rule lets through is what an XML reader takes.
TEST(XmlText, AgreesWithAnXmlReaderOnEveryCharacterOfTheFirstPlane)
{
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == '<' || c == '&' || c == '"')
            continue; // surrogates are no characters alone (covered above); markup is escaped elsewhere
        const QString text = QString(QChar(char16_t(c)));
        ASSERT_EQ(parses(QStringLiteral("<a>x") + text + QStringLiteral("</a>")), !core::isXmlForbidden(c))
            << std::hex << unsigned(c);
        const QString safe = core::xmlSafe(text);
        ASSERT_TRUE(parses(QStringLiteral("<a t=\"") + safe + QStringLiteral("\">") + safe + QStringLiteral("</a>")))
            << std::hex << unsigned(c);
    }
}

} // namespace
