#include <gtest/gtest.h>

#include "core/Document.h"

using core::Document;
using core::wrapName;

namespace {

TEST(Document, ClearedGridIsTwoByTwoEmpty)
{
    Document d;
    d.setCell(5, 7, "x");
    d.clearGrid();
    EXPECT_EQ(d.columnCount(), 2);
    EXPECT_EQ(d.rowCount(), 2);
    EXPECT_EQ(d.cell(5, 7), "");
    EXPECT_EQ(d.cell(0, 0), "");
}

TEST(Document, SetCellChainsAlongARowAndGrowsTheGrid)
{
    Document d;
    int c = d.setCell(0, 3, "Nr umowy");
    c = d.setCell(c, 3, "Kwota");
    c = d.setCell(c + 2, 3, "X"); // leaves columns 2 and 3 empty
    EXPECT_EQ(c, 5);
    EXPECT_EQ(d.rowCount(), 4);
    EXPECT_EQ(d.columnCount(), 5);
    EXPECT_EQ(d.cell(0, 3), "Nr umowy");
    EXPECT_EQ(d.cell(1, 3), "Kwota");
    EXPECT_EQ(d.cell(2, 3), "");
    EXPECT_EQ(d.cell(3, 3), "");
    EXPECT_EQ(d.cell(4, 3), "X");
    EXPECT_EQ(d.cell(4, 0), ""); // earlier rows widened too
    EXPECT_EQ(d.cell(9, 9), ""); // outside the grid
    EXPECT_EQ(d.cell(-1, 0), "");
}

TEST(Document, NegativeColumnWritesNothingAndIsReturnedUnchanged)
{
    Document d;
    EXPECT_EQ(d.setCell(-3, 0, "lost"), -3);
    EXPECT_EQ(d.columnCount(), 2);
    EXPECT_EQ(d.rowCount(), 2);
    EXPECT_EQ(d.setCell(1, 1, QString()), 2); // an absent text writes an empty cell
    EXPECT_EQ(d.cell(1, 1), "");
}

TEST(Document, HeaderLinesJoinWithLineBreaks)
{
    Document d;
    d.addHeaderLine("a");
    d.addHeaderLine("b");
    EXPECT_EQ(d.headerText(), "a\nb");
    d.clearHeader();
    EXPECT_TRUE(d.headerLines().isEmpty());
}

TEST(WrapName, BreaksOnlyWhenLongerThan33And66AndDropsBeyond99)
{
    const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ĄĆĘŁŃÓŚŹŻąćęłńóśźż"
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    ASSERT_GE(alphabet.size(), 120);
    const std::vector<std::pair<int, int>> cases{{0, 0},  {33, 0}, {34, 1}, {40, 1},
                                                 {66, 1}, {67, 2}, {99, 2}, {120, 2}};
    for (const auto& [length, breaks] : cases) {
        const QString name = alphabet.left(length);
        const QString wrapped = wrapName(name);
        EXPECT_EQ(wrapped.count(QLatin1Char('\r')), breaks) << length;
        QString unwrapped = wrapped;
        unwrapped.remove(QLatin1Char('\r'));
        EXPECT_EQ(unwrapped, name.left(99)) << length;
    }
    const QString forty = alphabet.left(40);
    EXPECT_EQ(wrapName(forty), forty.left(33) + "\r" + forty.mid(33));
    const QString hundred = alphabet.left(100);
    EXPECT_EQ(wrapName(hundred), hundred.left(33) + "\r" + hundred.mid(33, 33) + "\r" + hundred.mid(66, 33));
}

} // namespace
