// Loan capital editing without a window: group pick, components added, changed and removed,
// capital sources, on a real reporting database.
#include <gtest/gtest.h>

#include "data/Dictionary.h"
#include "period/Capital.h"
#include "period/Periods.h"
#include "support/ReportingDb.h"

using testsupport::money;
using Kind = testsupport::RecordingPrompter::Kind;

namespace {

class Capital : public ::testing::Test, public testsupport::ReportingSession {
protected:
    void SetUp() override
    {
        period(1, QDate(2012, 1, 1), QDate(2012, 12, 31));
        period(2, QDate(2013, 1, 1), QDate(2013, 12, 31));
        show(2, "2013-01-01", "2013-12-31");
        // Two groups (listed B before A), their components, and the list of one kind-2 component.
        dictionary(QStringLiteral("Kapitał B"), 20, 0, 0);
        dictionary(QStringLiteral("Kapitał A"), 10, 0, 0);
        dictionary(QStringLiteral("Dotacja"), 11, 10, 1);
        dictionary(QStringLiteral("Pożyczka"), 12, 10, 2);
        dictionary(QStringLiteral("Inne"), 13, 10, 3);
        dictionary(QStringLiteral("Bank"), 121, 12, 0);
        dictionary(QStringLiteral("Skarb Państwa"), 122, 12, 0);
        dictionary(QStringLiteral("Wkład"), 21, 20, 1);
        shown.groups = data::groupTable(session.db.reporting());
    }

    QString row(int idSkl)
    {
        return text(QStringLiteral("select SKLADNIK || '|' || WARTOSC || '|' || NAZWA_R || '|' || GRUPA || '|' || "
                                   "RODZAJ || '|' || coalesce(SZCZEGOLY, '<null>') || '|' || ID_OK from KAPITAL_FUND "
                                   "where ID_SKL=%1")
                        .arg(idSkl));
    }
};

TEST_F(Capital, PickingAGroupShowsItsRowsOfThePeriodAndTheirSum)
{
    component(5, 2, "Dotacja", money("1000.5"), 11, 10, 1, "");
    component(3, 2, "Inne", money("234"), 13, 10, 3, "opis");
    component(4, 1, "Dotacja", money("999"), 11, 10, 1, ""); // another period
    component(6, 2, "Wkład", money("50"), 21, 20, 1, ""); // another group
    // A database from before codes were unique may repeat one: the last row names it.
    exec(QStringLiteral("alter table SLOWNIKI drop constraint UQ_SLOWNIKI_KOD"));
    dictionary(QStringLiteral("Inne (nowa nazwa)"), 13, 99, 1);

    const period::GroupView v = period::pickGroup(session, shown, QStringLiteral("Kapitał A"));

    EXPECT_EQ(shown.pickedGroup, QStringLiteral("Kapitał A"));
    EXPECT_EQ(v.code, 10);
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_EQ(v.rows[0].idSkl, 3);
    EXPECT_EQ(v.rows[0].rodzajNazwa, QStringLiteral("Inne (nowa nazwa)"));
    EXPECT_EQ(v.rows[0].szczegoly, "opis");
    EXPECT_EQ(v.rows[1].wartosc, money("1000.5"));
    EXPECT_EQ(v.sumText(), "1234.5");
    EXPECT_EQ(period::componentChoices(shown), (QStringList{"", "Dotacja", QStringLiteral("Pożyczka"), "Inne"}));
}

TEST_F(Capital, GroupWithoutRowsHasAnEmptySumAndAnUnknownNameKeepsTheComponentTable)
{
    period::GroupView v = period::pickGroup(session, shown, QStringLiteral("Kapitał B"));
    EXPECT_TRUE(v.rows.empty());
    EXPECT_EQ(v.sumText(), "");
    EXPECT_EQ(shown.components.size(), 1u);

    v = period::pickGroup(session, shown, QStringLiteral("Nie ma takiej"));
    EXPECT_EQ(v.code, 0);
    EXPECT_TRUE(v.rows.empty());
    ASSERT_EQ(shown.components.size(), 1u);
    EXPECT_EQ(shown.components[0].nazwa, QStringLiteral("Wkład"));
}

TEST_F(Capital, DetailInputFollowsTheComponentKind)
{
    period::pickGroup(session, shown, QStringLiteral("Kapitał A"));
    EXPECT_EQ(period::detailInput(session, shown, "Dotacja").kind, 1);
    const period::DetailInput list = period::detailInput(session, shown, QStringLiteral("Pożyczka"));
    EXPECT_EQ(list.kind, 2);
    EXPECT_EQ(list.listItems, (QStringList{"", "Bank", QStringLiteral("Skarb Państwa")}));
    EXPECT_EQ(period::detailInput(session, shown, "Inne").kind, 3);
    EXPECT_EQ(period::detailInput(session, shown, "").kind, 0);
}

TEST_F(Capital, AddedComponentStoresTheDetailOfItsKind)
{
    struct Case {
        QString name;
        QString expectedRow;
    };
    // The dialog's list holds "Bank", its text field "wpisany tekst": each kind takes its own input.
    const std::vector<Case> cases{
        {"Dotacja", "Dotacja|1500.00|11|10|1||2"},
        {QStringLiteral("Pożyczka"), QStringLiteral("Pożyczka|1500.00|12|10|2|Bank|2")},
        {"Inne", "Inne|1500.00|13|10|3|wpisany tekst|2"},
    };
    period::pickGroup(session, shown, QStringLiteral("Kapitał A"));
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString textDetail = c.name == "Dotacja" ? QString() : QStringLiteral("wpisany tekst");
        const auto v = period::addComponent(session, shown, prompter, c.name, "Bank", textDetail, money("1500"));
        ASSERT_TRUE(v.has_value());
        ++id;
        EXPECT_EQ(row(id), c.expectedRow);
        EXPECT_EQ(v->rows.size(), size_t(id));
        EXPECT_EQ(v->sum, core::Money::fromInt(1500 * id));
        EXPECT_EQ(prompter.shown().back().text, QStringLiteral("Składnik dodany pomyślnie"));
    }
}

TEST_F(Capital, NewIdFollowsTheHighestIdOfAnyPeriodAndAnEmptyValueIsZero)
{
    component(7, 1, "Dotacja", money("1"), 11, 10, 1, "");
    component(3, 2, "Dotacja", money("1"), 11, 10, 1, "");
    period::pickGroup(session, shown, QStringLiteral("Kapitał A"));
    ASSERT_TRUE(period::addComponent(session, shown, prompter, "Dotacja", "", "", std::nullopt));
    EXPECT_EQ(row(8), "Dotacja|0.00|11|10|1||2");
}

TEST_F(Capital, AddingWithNoComponentChosenWarnsAndWritesNothing)
{
    period::pickGroup(session, shown, QStringLiteral("Kapitał A"));
    EXPECT_FALSE(period::addComponent(session, shown, prompter, "", "", "", money("10")).has_value());
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Warning);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Nie wybrano składnika !"));
    EXPECT_EQ(prompter.shown()[0].caption, QStringLiteral("Uwaga !"));
    EXPECT_EQ(scalar("select count(*) from KAPITAL_FUND"), 0);
}

TEST_F(Capital, RemovingAsksFirstAndNeedsACurrentRow)
{
    component(1, 2, "Dotacja", money("100"), 11, 10, 1, "");
    component(2, 2, "Inne", money("25.5"), 13, 10, 3, "x");
    period::pickGroup(session, shown, QStringLiteral("Kapitał A"));

    prompter.setAnswers({false, true, true});
    EXPECT_FALSE(period::removeComponent(session, shown, prompter, 1).has_value()); // No
    EXPECT_FALSE(period::removeComponent(session, shown, prompter, std::nullopt).has_value());
    EXPECT_EQ(scalar("select count(*) from KAPITAL_FUND"), 2);
    const auto v = period::removeComponent(session, shown, prompter, 1);
    ASSERT_TRUE(v.has_value());

    EXPECT_EQ(scalar("select count(*) from KAPITAL_FUND"), 1);
    ASSERT_EQ(v->rows.size(), 1u);
    EXPECT_EQ(v->sumText(), "25.5");
    const auto& boxes = prompter.shown();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Czy na pewno chcesz usunąc zaznaczony składnik ?"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Usuwanie rekordu"));
    EXPECT_EQ(boxes[2].kind, Kind::Warning);
    EXPECT_EQ(boxes[2].text, QStringLiteral("Nie wybrano składnika do usunięcia"));
    EXPECT_EQ(boxes[2].caption, QStringLiteral("Błąd!"));
    EXPECT_EQ(boxes[4].kind, Kind::Information);
    EXPECT_EQ(boxes[4].text, QStringLiteral("Usunięto składnik."));
    EXPECT_EQ(boxes[4].caption, QStringLiteral("Usunięto składnik"));
}

TEST_F(Capital, GridEditsAreWrittenAtOnceAndKeptOncePerRowForSaveAll)
{
    component(1, 2, "Dotacja", money("100"), 11, 10, 1, "");
    component(2, 2, "Inne", money("50"), 13, 10, 3, "stary");
    period::pickGroup(session, shown, QStringLiteral("Kapitał A"));

    const auto sum = period::componentValueChanged(session, shown, {1, money("300.25"), QString()});
    EXPECT_EQ(sum, money("350.25"));
    EXPECT_EQ(sum, period::pickedGroupView(session, shown).sum);
    period::componentDetailChanged(session, shown, {2, money("50"), QStringLiteral("nowy")});
    period::componentDetailChanged(session, shown, {2, money("50"), QStringLiteral("najnowszy")});

    // The detail change commits, so another transaction sees both changes.
    EXPECT_EQ(row(1), "Dotacja|300.25|11|10|1||2");
    EXPECT_EQ(row(2), "Inne|50.00|13|10|3|najnowszy|2");
    ASSERT_EQ(shown.pendingComponentEdits.size(), 2u);
    EXPECT_EQ(shown.pendingComponentEdits[1].szczegoly, "najnowszy");

    period::pickGroup(session, shown, QStringLiteral("Kapitał A")); // the grid reopens: nothing pending
    EXPECT_TRUE(shown.pendingComponentEdits.empty());
}

TEST_F(Capital, SourcesAreAddedChangedAndRemovedWithoutAQuestion)
{
    period::addSource(session, shown, QStringLiteral("Bank Gospodarstwa"), money("20000.5"));
    period::addSource(session, shown, "Gmina", std::nullopt);
    EXPECT_TRUE(shown.sourcesListOpen);
    auto list = period::sources(session, shown);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_GT(list[0].id, 0);
    EXPECT_EQ(list[0].kwota, money("20000.5"));
    EXPECT_EQ(list[1].kwota, money("0"));
    EXPECT_EQ(scalar("select count(*) from DANE_KAP where ZRODLO=1 and ID_OK=2 and WPROWADZIL=1 and DATAW is not null"),
              2);

    period::editSource(session, shown, qint32(list[1].id), "Gmina Wiejska", money("750"));
    EXPECT_TRUE(period::removeSource(session, shown, qint32(list[0].id)));
    EXPECT_FALSE(period::removeSource(session, shown, 0));
    list = period::sources(session, shown);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].nazwa, "Gmina Wiejska");
    EXPECT_EQ(list[0].kwota, money("750"));
    EXPECT_TRUE(prompter.shown().empty());
}

TEST_F(Capital, SourceNameLongerThanTheColumnFailsWithTheDatabaseError)
{
    EXPECT_THROW(period::addSource(session, shown, QString(101, QChar('x')), money("1")), fb::Error);
    EXPECT_EQ(scalar("select count(*) from DANE_KAP"), 0);
}

} // namespace
