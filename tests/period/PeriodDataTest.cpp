// Opening an imported period into the sheet and Save all, on real reporting and loan-accounting
// databases. An imported period is stored here row by row, as the import leaves it.
#include <gtest/gtest.h>

#include "core/Progress.h"

#include <functional>
#include <map>

#include "core/Catalogue.h"
#include "data/Upgrade.h"
#include "fixtures/LoanDb.h"
#include "data/VersionRule.h"
#include "period/PeriodData.h"
#include "support/ReportingDb.h"

using testsupport::money;
using Kind = testsupport::RecordingPrompter::Kind;

namespace {

class RecordingProgress : public core::Progress {
public:
    void setValue(int percent) override
    {
        values.push_back(percent);
        if (at)
            at(percent);
    }
    std::vector<int> values;
    std::function<void(int percent)> at; // runs at each value, before the work goes on
};

class PeriodData : public ::testing::Test, public testsupport::ReportingSession {
protected:
    void SetUp() override { session.db.attachTarvo(loan.params()); }
    void TearDown() override { session.db.tarvo.detach(); }

    // The POZYCZKI row of a period: named columns get their values, the others stay NULL.
    void statistics(int idOk, const std::map<QString, fb::Value>& values)
    {
        QStringList columns{QStringLiteral("ID_OK")}, params{QStringLiteral(":d0")};
        std::vector<fb::Value> bound{qint64(idOk)};
        for (const auto& [column, v] : values) {
            params << QStringLiteral(":d%1").arg(bound.size());
            columns << column;
            bound.push_back(v);
        }
        run(QStringLiteral("insert into POZYCZKI (%1) values (%2)").arg(columns.join(','), params.join(',')), bound);
    }

    void activeLost(int idOk)
    {
        run(QStringLiteral("insert into AKT_STR (ID_OK,PA_L,PA_W,ST_L,ST_W,PO_31_180_L,PO_31_180_W,PO_180_L,PO_180_W,"
                           "PW_L,PW_W,PS_L,PS_W,WSDO_L,WSDO_W) values (:d0,12,150000.5,9,100000,2,30000.05,1,20000,"
                           "NULL,NULL,1,500,8.33,0.33)"),
            {qint64(idOk)});
    }

    void rules(int idOk)
    {
        run(QStringLiteral("insert into ZASADY (Id_zas,ID_OK,FUN_NIE_ZYS,MIN_OPR,PO_ANALIZ,MAX_POZ,TRUD_SYT,POT_EKO,"
                           "KWAL_PRAC,INNE,WYM_TECH,WYM_EKO,WYM_USL,ET_ZAW,OKRES_SPL) values (:d0,:d0,'Tak',6.5,'Nie',"
                           "120000,'Tak','Tak','Nie','Zasady & inne','Nie dotyczy','Tak','Nie','Inna wartość',84)"),
            {qint64(idOk)});
    }

    // Period 2 (the year 2013) as an import stores it, plus an older period 1 with its own operator row.
    void importedYear2013()
    {
        period(1, QDate(2012, 1, 1), QDate(2012, 12, 31));
        period(2, QDate(2013, 1, 1), QDate(2013, 12, 31));
        operatorRow(1, QStringLiteral("Stara nazwa"));
        operatorRow(2, QStringLiteral("Fundacja Rozwoju Przedsiębiorczości"));
        activeLost(2);
        rules(2);
        statistics(2, {{"MIKRO_LS", qint64(2)},
                       {"MALE_LS", qint64(3)},
                       {"SREDNIE_LS", qint64(0)},
                       {"INNE_LS", qint64(1)},
                       {"EKO_LS", qint64(1)},
                       {"MIKRO_WS", money("1000.10")},
                       {"MALE_WS", money("2500.25")},
                       {"GOR_LS", qint64(1)},
                       {"GOR_WS", money("1234.56")}});
        changeRow(2, QStringLiteral("Dotacja"), money("-300"));
        source(2, QStringLiteral("Bank"), money("5000"));
        dictionary(QStringLiteral("Kapitał własny"), 1, 0, 0);
        dictionary(QStringLiteral("Fundusze"), 2, 0, 0);
    }

    period::OpenOutcome open2013()
    {
        return period::openPeriod(session, shown, core::Period::fromSelection("01", "2013", "12", "2013"), prompter,
                                  &progress);
    }

    fixtures::LoanDb loan;
    RecordingProgress progress;
};

TEST_F(PeriodData, OpeningLoadsEveryTableOfThePeriodWithSums)
{
    importedYear2013();
    shown.pickedGroup = QStringLiteral("Fundusze");
    size_t shownWhenLoaded = 99;

    ASSERT_EQ(period::openPeriod(session, shown, core::Period::fromSelection("01", "2013", "12", "2013"), prompter,
                                 &progress, [&] { shownWhenLoaded = prompter.shown().size(); }),
              period::OpenOutcome::Opened);

    const core::PeriodSheet& s = shown.sheet;
    EXPECT_EQ(shown.period.currentId, 2);
    EXPECT_EQ(shown.period.period.firstText(), "2013-01-01");
    EXPECT_EQ(shown.period.period.lastText(), "2013-12-31");
    EXPECT_TRUE(shown.period.loaded);
    EXPECT_TRUE(shown.pickedGroup.isEmpty());

    // Operator data: the row with the highest period id.
    EXPECT_EQ(s.text("e_nazwa_inst"), QStringLiteral("Fundacja Rozwoju Przedsiębiorczości"));
    EXPECT_EQ(s.text("e_miasto_inst"), QStringLiteral("Łódź"));
    EXPECT_EQ(s.text("cb_forma_inst"), "Fundacja");
    EXPECT_EQ(s.date("dt_rok_inst"), QDate(2001, 5, 17));

    // Active and lost loans: exact amounts, NULL columns empty.
    EXPECT_EQ(s.count("Jvl_poz_akt"), 12);
    EXPECT_EQ(s.value("Jvw_poz_akt"), money("150000.5"));
    EXPECT_EQ(s.value("Jvw_po_31_180"), money("30000.05"));
    EXPECT_FALSE(s.count("Jvl_pw").has_value());
    EXPECT_FALSE(s.value("Jvw_pw").has_value());
    EXPECT_EQ(s.value("Jvl_wspol_strat"), money("8.33"));

    // Rules, a text not among a list's items included.
    EXPECT_EQ(s.text("cb_fundusz"), "Tak");
    EXPECT_EQ(s.text("cb_et_zaw"), QStringLiteral("Inna wartość"));
    EXPECT_EQ(s.value("jv_min_opr"), money("6.5"));
    EXPECT_EQ(s.value("jv_max"), money("120000"));
    EXPECT_EQ(s.count("Okres_spl"), 84);

    // Statistics: a NULL count is empty and counts as 0 in the sum (2+3+0+1+1).
    EXPECT_EQ(s.count("Jvl_sred"), 0);
    EXPECT_FALSE(s.count("Jvl_obr").has_value());
    EXPECT_EQ(s.count("Jvl_r"), 7);
    EXPECT_EQ(s.value("Jvw_r"), money("3500.35"));
    EXPECT_EQ(s.count("Jvl_poz"), 0);
    EXPECT_EQ(s.value("Jvw_poz"), money("0"));
    EXPECT_EQ(s.value("w_gor"), money("1234.56"));
    EXPECT_EQ(s.value("sw_dzial"), money("1234.56"));

    // Capital change row, sources list, group table.
    EXPECT_EQ(s.text("Przyr_spad"), "Dotacja");
    EXPECT_EQ(s.value("Prz_kw"), money("-300"));
    EXPECT_TRUE(shown.sourcesListOpen);
    ASSERT_EQ(shown.groups.size(), 2u);
    EXPECT_EQ(shown.groups[1].nazwa, "Fundusze");

    // The window shows the data before the message; the version passed, so the message is the only box.
    EXPECT_EQ(shownWhenLoaded, 0u);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Information);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Podany okres był już importowany i można go edytować"));
    ASSERT_FALSE(progress.values.empty());
    EXPECT_EQ(progress.values.back(), 100);
}

// Statistics values are read as amounts: a NULL value column of the stored row is 0.00, while a
// NULL count stays empty; without a row both stay empty.
TEST_F(PeriodData, NullStatisticsValuesLoadAsZeroAndCountsStayEmpty)
{
    importedYear2013();
    period(3, QDate(2014, 1, 1), QDate(2014, 12, 31));
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);

    const core::PeriodSheet& s = shown.sheet;
    for (const char* field : {"Jvw_sred", "Jvw_obr", "w_kob", "Jvw_300"})
        EXPECT_EQ(s.value(QString::fromLatin1(field)), money("0")) << field;
    EXPECT_EQ(s.value("Jvw_mik"), money("1000.10"));
    EXPECT_FALSE(s.count("Jvl_obr").has_value());
    EXPECT_EQ(s.count("Jvl_sred"), 0);

    ASSERT_EQ(period::openPeriod(session, shown, core::Period::fromSelection("01", "2014", "12", "2014"), prompter,
                                 &progress),
              period::OpenOutcome::Opened);
    EXPECT_FALSE(s.value("Jvw_obr").has_value());
    EXPECT_FALSE(s.count("Jvl_obr").has_value());
}

TEST_F(PeriodData, PeriodWithoutRowsLoadsEmptyFieldsZeroSumsAndDayZero)
{
    period(1, QDate(2013, 1, 1), QDate(2013, 12, 31));
    changeRow(1, QString(), money("0"));
    shown.sheet.setCount("Jvl_mik", 5);
    shown.sheet.setText("cb_fundusz", "Tak");

    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    EXPECT_FALSE(shown.sheet.count("Jvl_mik").has_value());
    EXPECT_EQ(shown.sheet.count("Jvl_r"), 0);
    EXPECT_EQ(shown.sheet.value("Jvw_ra"), money("0"));
    EXPECT_EQ(shown.sheet.text("cb_fundusz"), "");
    EXPECT_FALSE(shown.sheet.count("Jvl_poz_akt").has_value());
    EXPECT_EQ(shown.sheet.text("e_nazwa_inst"), "");
    EXPECT_EQ(shown.sheet.date("dt_rok_inst"), QDate(1899, 12, 30));
}

TEST_F(PeriodData, UnreachableLoanAccountingDatabaseStopsWithTheDatabaseError)
{
    importedYear2013();
    fb::ConnectParams gone = loan.params();
    gone.path = dirPath() + "/missing/tarvo.fdb";
    EXPECT_THROW(session.db.attachTarvo(gone), fb::Error);
    shown.sheet.setText("e_nazwa_inst", "Na ekranie");
    const core::PeriodState before = shown.period;

    EXPECT_THROW(open2013(), fb::Error);
    EXPECT_TRUE(prompter.shown().empty());
    EXPECT_EQ(shown.sheet.text("e_nazwa_inst"), "Na ekranie");
    EXPECT_EQ(shown.period.currentId, before.currentId);
}

TEST_F(PeriodData, NeverImportedPeriodWarnsAndKeepsWhatWasShown)
{
    importedYear2013();
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    shown.sheet.setText("e_nazwa_inst", "Edytowane");
    shown.pickedGroup = "Fundusze";
    prompter.clear();

    EXPECT_EQ(period::openPeriod(session, shown, core::Period::fromSelection("01", "2014", "06", "2014"), prompter,
                                 &progress),
              period::OpenOutcome::NotImported);

    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Warning);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Podany okres, nie został jeszcze zaimportowany !"));
    EXPECT_EQ(prompter.shown()[0].caption, QStringLiteral("Błąd!"));
    EXPECT_EQ(shown.sheet.text("e_nazwa_inst"), "Edytowane");
    EXPECT_EQ(shown.period.currentId, 2);
    EXPECT_EQ(shown.period.period.firstText(), "2013-01-01");
    EXPECT_EQ(shown.period.period.lastText(), "2013-12-31");
    EXPECT_FALSE(shown.period.loaded);
    EXPECT_TRUE(shown.pickedGroup.isEmpty());
}

TEST_F(PeriodData, BadSelectionWarnsBeforeAnyLookup)
{
    importedYear2013();
    EXPECT_EQ(period::openPeriod(session, shown, core::Period::fromSelection("05", "2013", "04", "2013"), prompter,
                                 &progress),
              period::OpenOutcome::BadSelection);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Błędnie podany okres sprawozdawczy"));
    EXPECT_EQ(prompter.shown()[0].caption, QStringLiteral("Błąd!"));
    EXPECT_EQ(shown.period.currentId, 0);
    EXPECT_FALSE(shown.period.loaded);
}

TEST_F(PeriodData, OldLoanAccountingVersionWarnsAndTheOpeningGoesOn)
{
    importedYear2013();
    loan.setVersion(QStringLiteral("1.5A")); // N = 15: too old
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    ASSERT_EQ(prompter.shown().size(), 2u);
    EXPECT_EQ(prompter.shown()[0].caption, data::kVersionWarningCaption);
    EXPECT_EQ(prompter.shown()[1].text, period::kOpenedText);
}

TEST_F(PeriodData, SaveAllWritesEveryTableAndReloadsTheSame)
{
    importedYear2013();
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    core::PeriodSheet& s = shown.sheet;
    s.setText("e_nazwa_inst", QStringLiteral("Nowa Fundacja Śląska"));
    s.setDate("dt_rok_inst", QDate(1999, 2, 28));
    s.setCount("Jvl_mik", std::nullopt); // emptied count
    s.setValue("w_gor", money("1234.56"));
    s.setValue("Jvw_mal", money("0.5"));
    s.setCount("Jvl_poz_akt", 13);
    s.setValue("Jvw_pw", money("777.77"));
    s.setValue("Jvl_wspol_strat", money("12.35"));
    s.setText("cb_wym_tech", "Tak");
    s.setValue("jv_min_opr", money("7.25"));
    s.setCount("Okres_spl", std::nullopt);
    s.setText("Przyr_spad", "Spadek & korekta");
    s.setValue("Prz_kw", money("-1500.4"));

    period::saveAll(session, shown, prompter);
    period::saveAll(session, shown, prompter);

    ASSERT_EQ(prompter.shownOf(Kind::Information).size(), 3u);
    EXPECT_EQ(prompter.shownOf(Kind::Information)[2].text, QStringLiteral("Dane zaktualizowane"));
    EXPECT_EQ(scalar("select count(*) from POZYCZKI where ID_OK=2"), 1);
    EXPECT_EQ(scalar("select count(*) from DANE_INST where NAZWA='Nowa Fundacja Śląska'"), 2);
    EXPECT_EQ(scalar("select count(*) from DANE_INST where DATAW is null"), 0);
    EXPECT_EQ(scalar("select MIKRO_LS from POZYCZKI where ID_OK=2"), 0);
    EXPECT_EQ(scalar("select WPROWADZIL from POZYCZKI where ID_OK=2"), 1);
    EXPECT_EQ(text("select GOR_WS from POZYCZKI where ID_OK=2"), "1234.56");
    EXPECT_EQ(text("select PA_L || '|' || PW_W || '|' || WSDO_L from AKT_STR where ID_OK=2"), "13|777.77|12.35");
    EXPECT_EQ(text("select WYM_TECH || '|' || MIN_OPR || '|' || OKRES_SPL from ZASADY where ID_OK=2"), "Tak|7.25|0");
    EXPECT_EQ(text("select NAZWA || '|' || KWOTA from DANE_KAP where ZRODLO=0 and ID_OK=2"),
              "Spadek & korekta|-1500.40");

    const core::PeriodSheet saved = shown.sheet;
    s.clear();
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    EXPECT_EQ(s.count("Jvl_mik"), 0);
    EXPECT_EQ(s.value("w_gor"), money("1234.56"));
    EXPECT_EQ(s.count("Okres_spl"), 0);
    EXPECT_EQ(s.date("dt_rok_inst"), QDate(1999, 2, 28));
    EXPECT_EQ(s.count("Jvl_r"), 5); // 0+3+0+1+1 after the emptied Jvl_mik
    EXPECT_EQ(s.text("e_nazwa_inst"), saved.text("e_nazwa_inst"));
    EXPECT_EQ(s.value("Jvw_pw"), saved.value("Jvw_pw"));
}

TEST_F(PeriodData, ComponentEditsAreAppliedOnlyWithAGroupPicked)
{
    struct Case {
        QString picked;
        QString expected;
    };
    const std::vector<Case> cases{{QString(), "100.00|przed"}, {QStringLiteral("Fundusze"), "999.99|po"}};
    importedYear2013();
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked.toStdString());
        exec("delete from KAPITAL_FUND");
        component(1, 2, "Dotacja", money("100"), 11, 2, 1, "przed");
        shown.pickedGroup = c.picked;
        shown.pendingComponentEdits = {{1, money("999.99"), QStringLiteral("po")}};
        period::saveAll(session, shown, prompter);
        EXPECT_EQ(text("select WARTOSC || '|' || SZCZEGOLY from KAPITAL_FUND where ID_SKL=1"), c.expected);
    }
}

// Save all is one transaction: whatever fails, the stored period is as before and the message says so.
TEST_F(PeriodData, FailedSaveStoresNothingAndSaysSo)
{
    importedYear2013();
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    const QString before = text("select MIKRO_LS || '|' || MIKRO_WS from POZYCZKI where ID_OK=2");
    const QString nameBefore = text("select first 1 NAZWA from DANE_INST");
    prompter.clear();

    struct Case {
        const char* name;
        std::function<void(core::PeriodSheet&)> edit;
        const char* message; // part of the message
    };
    const std::vector<Case> cases{
        // A count the INTEGER column cannot hold makes the POZYCZKI insert fail after its delete.
        {"countOutOfRange", [](core::PeriodSheet& sh) { sh.setCount("l_kob", 99999999999LL); }, "out of range"},
        // A text longer than its column is refused before anything is written, naming the field.
        {"textTooLong", [](core::PeriodSheet& sh) { sh.setText("e_nazwa_inst", QString(300, QChar('N'))); },
         "Nazwa instytucji prowadzącej fundusz pożyczkowy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::PeriodSheet sheetBefore = shown.sheet;
        c.edit(shown.sheet);
        shown.sheet.setCount("Jvl_poz_akt", 99);
        shown.sheet.setCount("Jvl_mik", 77);
        try {
            period::saveAll(session, shown, prompter);
            FAIL() << "no error";
        } catch (const period::SaveFailed& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.message))) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(period::kNothingSavedText)) << e.what();
        }
        EXPECT_TRUE(prompter.shown().empty());
        EXPECT_EQ(scalar("select count(*) from POZYCZKI where ID_OK=2"), 1);
        EXPECT_EQ(text("select MIKRO_LS || '|' || MIKRO_WS from POZYCZKI where ID_OK=2"), before);
        EXPECT_EQ(scalar("select PA_L from AKT_STR where ID_OK=2"), 12);
        EXPECT_EQ(text("select first 1 NAZWA from DANE_INST"), nameBefore);
        shown.sheet = sheetBefore;
    }
}

// Another station commits a change of every table of the period while it is being opened (after
// the active and lost loans are read, before the rules and the statistics): the sheet holds the
// period as it was before, every table of it; the next opening holds the new state.
TEST_F(PeriodData, OpeningReadsEveryTableFromOneCommittedState)
{
    importedYear2013();
    fb::Database station;
    station.attach(params());
    int commits = 0;
    progress.at = [&](int percent) {
        if (percent != 40 || commits++ > 0)
            return;
        fb::Transaction tr(station);
        for (const char* sql :
             {"update DANE_INST set NAZWA = 'Nowa nazwa'", "update AKT_STR set PA_L = 99 where ID_OK = 2",
              "update ZASADY set FUN_NIE_ZYS = 'Nie', OKRES_SPL = 12 where ID_OK = 2",
              "update POZYCZKI set MIKRO_LS = 99, MIKRO_WS = 9999 where ID_OK = 2",
              "update DANE_KAP set NAZWA = 'Nowa', KWOTA = 1 where ID_OK = 2 and ZRODLO = 0"})
            fb::Query(tr, QString::fromUtf8(sql)).execute();
        tr.commit();
    };
    auto figures = [this] {
        const core::PeriodSheet& s = shown.sheet;
        return QStringList{s.text("e_nazwa_inst"),
                           QString::number(s.count("Jvl_poz_akt").value_or(-1)),
                           s.text("cb_fundusz"),
                           QString::number(s.count("Okres_spl").value_or(-1)),
                           QString::number(s.count("Jvl_mik").value_or(-1)),
                           s.text("Przyr_spad")}
            .join('|');
    };

    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    ASSERT_EQ(commits, 1);
    EXPECT_EQ(figures(), QStringLiteral("Fundacja Rozwoju Przedsiębiorczości|12|Tak|84|2|Dotacja"));

    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    EXPECT_EQ(figures(), QStringLiteral("Nowa nazwa|99|Nie|12|99|Nowa"));
    station.detach();
}

// Every row of the period tables, as text: what a refused save may not have changed.
QString periodTables(fb::Database& db)
{
    QString out;
    fb::Transaction tr(db);
    for (const char* sql : {"select * from OKRES order by ID_OK", "select * from POZYCZKI order by ID_OK",
                            "select * from AKT_STR order by ID_OK", "select * from ZASADY order by ID_OK",
                            "select * from DANE_INST order by ID_OK", "select * from DANE_KAP order by ID"}) {
        fb::Query q(tr, QString::fromUtf8(sql));
        q.execute();
        out += QString::fromUtf8(sql) + QLatin1Char('\n');
        while (q.next()) {
            for (int i = 0; i < q.columnCount(); ++i)
                out += q.text(i) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}

// Between the opening and "Zapisz zmiany" another station stores the period again (under its id,
// or under a new one, the old id gone) or deletes it: nothing is stored, the message says why,
// and what that station stored stays. A save of another station that left the import as it was
// does not stop this one.
TEST_F(PeriodData, SaveRefusesAPeriodImportedAgainOrGone)
{
    const std::vector<const char*> deleted2013{
        "delete from POZYCZKI where ID_OK = 2",  "delete from AKT_STR where ID_OK = 2",
        "delete from ZASADY where ID_OK = 2",    "delete from DANE_KAP where ID_OK = 2",
        "delete from DANE_INST where ID_OK = 2", "delete from OKRES where ID_OK = 2"};
    auto importedAgainAs = [&](int id) {
        std::vector<QString> sql;
        for (const char* d : deleted2013)
            sql.push_back(QString::fromUtf8(d));
        sql.push_back(QStringLiteral("insert into OKRES (ID_OK,ODK,DOK,DATAW,WPROWADZIL) values "
                                     "(%1,'2013-01-01','2013-12-31','2030-01-02 10:00:00.123',1)")
                          .arg(id));
        sql.push_back(QStringLiteral("insert into POZYCZKI (ID_OK,MIKRO_LS,MIKRO_WS) values (%1,5,500)").arg(id));
        sql.push_back(QStringLiteral("insert into AKT_STR (ID_OK,PA_L) values (%1,5)").arg(id));
        sql.push_back(QStringLiteral("insert into DANE_INST (ID_OK,NAZWA) values (%1,'Nowy import')").arg(id));
        return sql;
    };
    struct Case {
        const char* name;
        std::vector<QString> elsewhere; // committed between the opening and the save
        bool saved;
    };
    std::vector<QString> gone;
    for (const char* d : deleted2013)
        gone.push_back(QString::fromUtf8(d));
    const std::vector<Case> cases{
        {"importedAgainUnderItsId", importedAgainAs(2), false},
        {"importedAgainUnderANewId", importedAgainAs(3), false},
        {"deleted", gone, false},
        {"savedElsewhere", {QStringLiteral("update POZYCZKI set MIKRO_LS = 3 where ID_OK = 2")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"OKRES", "DANE_INST", "AKT_STR", "ZASADY", "POZYCZKI", "DANE_KAP", "SLOWNIKI"})
            exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        importedYear2013();
        ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
        prompter.clear();
        shown.sheet.setCount("Jvl_mik", 77);
        shown.sheet.setCount("Jvl_poz_akt", 88);
        shown.sheet.setText("e_nazwa_inst", QStringLiteral("Po edycji"));
        for (const QString& sql : c.elsewhere)
            exec(sql);
        const QString before = periodTables(session.db.ksu);

        if (c.saved) {
            period::saveAll(session, shown, prompter);
            EXPECT_EQ(scalar("select MIKRO_LS from POZYCZKI where ID_OK = 2"), 77);
            continue;
        }
        try {
            period::saveAll(session, shown, prompter);
            ADD_FAILURE() << "saved";
        } catch (const period::SaveFailed& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Okres 2013-01-01 – 2013-12-31 został w międzyczasie "
                                                                  "zaimportowany ponownie albo usunięty (na innym "
                                                                  "stanowisku lub w innym oknie programu), więc zmian "
                                                                  "nie można w nim zapisać.\rOtwórz okres ponownie "
                                                                  "(„Edycja okresu”) i wprowadź zmiany jeszcze raz.\r")
                                                       + period::kNothingSavedText);
        }
        EXPECT_TRUE(prompter.shown().empty());
        EXPECT_EQ(periodTables(session.db.ksu), before);
        EXPECT_EQ(scalar("select count(*) from POZYCZKI where ID_OK = 2"),
                  c.name == std::string("importedAgainUnderItsId") ? 1 : 0);
    }
}

TEST_F(PeriodData, SavingAPeriodWithoutRowsAddsOnlyItsPozyczkiRow)
{
    period(1, QDate(2013, 1, 1), QDate(2013, 12, 31));
    changeRow(1, QString(), money("0"));
    ASSERT_EQ(open2013(), period::OpenOutcome::Opened);
    shown.sheet.setCount("Jvl_mik", 4);
    period::saveAll(session, shown, prompter);
    EXPECT_EQ(scalar("select count(*) from AKT_STR"), 0);
    EXPECT_EQ(scalar("select count(*) from ZASADY"), 0);
    EXPECT_EQ(scalar("select MIKRO_LS from POZYCZKI where ID_OK=1"), 4);
}

// A reporting database of an earlier installation: default character set NONE, Windows-1250
// bytes in its text columns, the operator's name in 100 bytes. Its texts open as they were
// written, and a name that fits those 100 bytes as Windows-1250 is saved whole, though its UTF-8
// form would be longer.
TEST(OlderReportingDatabase, NoneColumnsReadAndKeepPolishTexts)
{
    testsupport::TempDb file(QStringLiteral("stara.fdb"), std::nullopt, QStringLiteral("NONE"));
    {
        QString script = data::reportingSchemaScript();
        script.replace(QStringLiteral("    NAZWA VARCHAR(250),"), QStringLiteral("    NAZWA VARCHAR(100),"));
        fb::Transaction tr(file.db());
        for (const QString& statement : data::splitSqlScript(script))
            fb::Query(tr, statement).execute();
        tr.commit();
    }
    for (const char* sql : {
             "insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2013-01-01','2013-12-31',1)",
             // "Fundacja Łódzka" and "Zasady Żółte" as Windows-1250 bytes
             "insert into DANE_INST (ID_OK,NAZWA) values (1,x'46756E6461636A6120A3F3647A6B61')",
             "insert into ZASADY (ID_ZAS,ID_OK,INNE) values (1,1,x'5A617361647920AFF3B37465')",
         })
        file.db().executeImmediate(QString::fromUtf8(sql));
    file.db().detach();

    testsupport::RecordingPrompter prompter;
    fixtures::LoanDb loan;
    data::Session session;
    core::ShownPeriod shown;
    session.db.attachKsu(file.params());
    session.db.attachTarvo(loan.params());
    ASSERT_EQ(period::openPeriod(session, shown, core::Period::fromSelection("01", "2013", "12", "2013"), prompter),
              period::OpenOutcome::Opened);
    EXPECT_EQ(shown.sheet.text("e_nazwa_inst"), QString::fromUtf8("Fundacja Łódzka"));
    EXPECT_EQ(shown.sheet.text("e_zinne"), QString::fromUtf8("Zasady Żółte"));

    // 94 letters, 16 of them Polish: 94 Windows-1250 bytes, 110 UTF-8 bytes.
    const QString name = QString::fromUtf8(
        "Fundacja Wspierania Przedsiębiorczości Żółkiewskiej i Łódzkiej Śląsk Ćmielowska Źródła Gęsi ŻŁ");
    ASSERT_EQ(name.size(), 94);
    ASSERT_EQ(name.toUtf8().size(), 110);
    shown.sheet.setText("e_nazwa_inst", name);
    period::saveAll(session, shown, prompter);

    fb::Query q(session.db.reporting(), QStringLiteral("select NAZWA, octet_length(NAZWA) from DANE_INST"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), name);
    EXPECT_EQ(q.integer(1), 94);
    q.close();
    session.db.tarvo.detach();
}

// A period imported by an older release, then the upgrade: the period has no capital change row
// (DANE_KAP did not exist), and components were limited to 9 digits. Saving a change creates its
// row instead of saying "Dane zaktualizowane" over nothing, and a component above 21,474,836.47
// is stored whole.
TEST(UpgradedReportingDatabase, SaveCreatesTheChangeRowAndHoldsLargeComponents)
{
    testsupport::ReportingSession older(testsupport::OlderShape{});
    for (const char* sql :
         {"insert into OKRES (ID_OK,ODK,DOK,WPROWADZIL) values (1,'2013-01-01','2013-12-31',1)",
          "insert into DANE_INST (ID_OK,NAZWA) values (1,'Fundacja')", "insert into ZASADY (ID_ZAS,ID_OK) values (1,1)",
          "insert into AKT_STR (ID_OK,PA_L) values (1,3)", "insert into POZYCZKI (ID_OK,MIKRO_LS) values (1,2)"})
        older.exec(sql);

    fixtures::LoanDb loan;
    data::Session& session = older.session;
    testsupport::RecordingPrompter& prompter = older.prompter;
    core::ShownPeriod& shown = older.shown;
    session.db.attachTarvo(loan.params());
    data::runUpgrade(session, &prompter);
    ASSERT_TRUE(prompter.shown().empty());

    ASSERT_EQ(period::openPeriod(session, shown, core::Period::fromSelection("01", "2013", "12", "2013"), prompter),
              period::OpenOutcome::Opened);
    shown.sheet.setText("Przyr_spad", QStringLiteral("nowa dotacja"));
    shown.sheet.setValue("Prz_kw", money("30000000.5"));
    period::saveAll(session, shown, prompter);
    {
        fb::Query big(
            session.db.reporting(),
            QStringLiteral("insert into KAPITAL_FUND (ID_SKL,ID_OK,SKLADNIK,WARTOSC) values (1,1,'Dotacja',:d0)"));
        big.bindMoney(0, money("30000000.55"));
        big.execute();
        session.db.commitReporting();
    }

    fb::Query q(session.db.reporting(),
                QStringLiteral("select (select NAZWA || '|' || KWOTA from DANE_KAP where ZRODLO = 0 and ID_OK = 1), "
                               "(select count(*) from DANE_KAP where ZRODLO = 0), "
                               "(select WARTOSC from KAPITAL_FUND where ID_SKL = 1) from rdb$database"));
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(0), QStringLiteral("nowa dotacja|30000000.50"));
    EXPECT_EQ(q.integer(1), 1);
    EXPECT_EQ(q.text(2), QStringLiteral("30000000.55"));
    q.close();
    session.db.tarvo.detach();
}

} // namespace
