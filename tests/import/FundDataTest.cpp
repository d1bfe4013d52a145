// Fund operator data, rules and capital change and sources of an imported period.
#include <gtest/gtest.h>

#include "data/CapitalRows.h"
#include "data/PeriodRows.h"
#include "import/FundData.h"
#include "import/ImportTestEnv.h"

using importtest::Env;
using testsupport::RecordingPrompter;

namespace {

fixtures::FirmaSpec firma()
{
    fixtures::FirmaSpec f;
    f.nazwa = QStringLiteral("Fundacja Rozwoju Przedsiębiorczości");
    f.miasto = QStringLiteral("Łódź");
    f.ulica = QStringLiteral("ul. Żeromskiego 12/4");
    f.nip = QStringLiteral("725-100-20-30");
    f.telefon = QStringLiteral("42 630 00 01");
    f.email = QStringLiteral("biuro@frp.example");
    f.kod = QStringLiteral("90-001 Łódź");
    f.formPrawna = 121;
    f.telefon2 = QStringLiteral("42 630 00 02");
    f.datarozdz = QDate(1995, 6, 20);
    return f;
}

const char* const kDaneInst =
    "select NAZWA,ID_OK,NIP,KRS,ADRES,KOD_POCZTA,MIASTO,TELEFON,FAX,EMAIL,ROK_ZAL,FORMA from DANE_INST order by ID_OK";

} // namespace

TEST(FundData, FirstImportTakesTheFirmRecordAndStoresIt)
{
    Env env;
    env.loan.setFirma(firma());
    env.setPeriod({2013, 1, 1}, {2013, 6, 30}, 1, 0);
    env.shown.sheet.setText("e_krs_inst", QStringLiteral("0000123456")); // not in the firm record: kept

    import::importFundData(env.s.db.reporting(), env.s.db.loanAccounting(), env.shown, &env.prompter);

    const core::PeriodSheet& sh = env.shown.sheet;
    EXPECT_EQ(sh.text("e_nazwa_inst"), QStringLiteral("Fundacja Rozwoju Przedsiębiorczości"));
    EXPECT_EQ(sh.text("e_miasto_inst"), QStringLiteral("Łódź"));
    EXPECT_EQ(sh.text("e_adres_inst"), QStringLiteral("ul. Żeromskiego 12/4"));
    EXPECT_EQ(sh.text("e_fax_inst"), QStringLiteral("42 630 00 02"));
    EXPECT_EQ(sh.text("e_kod_inst"), QStringLiteral("90-001 Łódź"));
    EXPECT_EQ(sh.text("cb_forma_inst"), QStringLiteral("Fundacja"));
    EXPECT_EQ(sh.text("e_krs_inst"), QStringLiteral("0000123456"));
    EXPECT_EQ(sh.date("dt_rok_inst"), QDate(1995, 6, 20));
    EXPECT_EQ(env.rows(kDaneInst),
              QStringList{QStringLiteral("Fundacja Rozwoju Przedsiębiorczości|1|725-100-20-30|0000123456|"
                                         "ul. Żeromskiego 12/4|90-001 Łódź|Łódź|42 630 00 01|42 630 00 02|"
                                         "biuro@frp.example|1995-06-20|Fundacja")});
    EXPECT_TRUE(env.prompter.shown().empty());
}

struct FormCase {
    std::optional<int> formPrawna;
    bool addEntryZero;
    const char* forma;
};

class LegalForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(LegalForm, LooksUpTheDictionaryByNumber)
{
    Env env;
    auto f = firma();
    f.formPrawna = GetParam().formPrawna;
    env.loan.setFirma(f);
    if (GetParam().addEntryZero)
        env.loan.addDictionaryEntry(0, std::nullopt, 12, QStringLiteral("Nieokreślona"));
    EXPECT_EQ(import::readOperatorData(env.s.db.loanAccounting()).Forma, QString::fromUtf8(GetParam().forma));
}

INSTANTIATE_TEST_SUITE_P(Cases, LegalForm,
                         ::testing::Values(FormCase{124, false, "Spółka Akcyjna"},
                                           FormCase{std::nullopt, true, "Nieokreślona"}, // no code: "0"
                                           FormCase{std::nullopt, false, ""}, FormCase{999, false, ""}));

TEST(FundData, LaterImportShowsTheNewestNamedRowAndStoresNothing)
{
    Env env;
    env.loan.setFirma(firma());
    env.ksu("insert into DANE_INST (ID_OK,NAZWA,NIP,KRS,ADRES,KOD_POCZTA,MIASTO,TELEFON,FAX,EMAIL,ROK_ZAL,FORMA) "
            "values (1,'Stara','1','K1','A1','P1','M1','T1','F1','E1','2000-01-01','Fundacja')");
    env.ksu("insert into DANE_INST (ID_OK,NAZWA,NIP,KRS,ADRES,KOD_POCZTA,MIASTO,TELEFON,FAX,EMAIL,ROK_ZAL,FORMA) "
            "values (2,'Nowa','2','K2','A2','P2','M2','T2','F2','E2','2001-02-03','Stowarzyszenie')");
    env.ksu("insert into DANE_INST (ID_OK,NAZWA,NIP) values (3,'','3')");
    env.setPeriod({2013, 7, 1}, {2013, 12, 31}, 4, 3);

    import::importFundData(env.s.db.reporting(), env.s.db.loanAccounting(), env.shown, &env.prompter);

    const core::PeriodSheet& sh = env.shown.sheet;
    const QStringList got{sh.text("e_nazwa_inst"), sh.text("e_nip_inst"), sh.text("e_krs_inst"),
                          sh.text("e_adres_inst"), sh.text("e_kod_inst"), sh.text("e_miasto_inst"),
                          sh.text("e_tel_inst"),   sh.text("e_fax_inst"), sh.text("e_mail_inst"),
                          sh.text("cb_forma_inst")};
    EXPECT_EQ(got, (QStringList{"Nowa", "2", "K2", "A2", "P2", "M2", "T2", "F2", "E2", "Stowarzyszenie"}));
    EXPECT_EQ(sh.date("dt_rok_inst"), QDate(2001, 2, 3));
    EXPECT_EQ(env.rows("select count(*) from DANE_INST"), QStringList{"3"});
}

TEST(FundData, FailedStoreWarnsAndTheImportGoesOn)
{
    Env env;
    env.loan.setFirma(firma());
    env.s.db.ksu.executeImmediate(
        QStringLiteral("alter table DANE_INST add constraint ck_test_refuse check (NAZWA <> 'Odmowa')"));
    auto f = firma();
    f.nazwa = QStringLiteral("Odmowa");
    env.loan.setFirma(f);

    EXPECT_NO_THROW(import::importFundData(env.s.db.reporting(), env.s.db.loanAccounting(), env.shown, &env.prompter));

    const auto shown = env.prompter.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, RecordingPrompter::Kind::Warning);
    EXPECT_EQ(shown[0].text, QStringLiteral("Błąd w próbie importu danych funduszu"));
    EXPECT_EQ(shown[0].caption, QStringLiteral("Błąd!"));
    EXPECT_EQ(env.rows("select count(*) from DANE_INST"), QStringList{"0"});
    EXPECT_EQ(env.shown.sheet.text("e_nazwa_inst"), QStringLiteral("Odmowa"));
}

TEST(FundData, FirmRecordWithoutFoundingDateEndsTheImport)
{
    Env env;
    auto f = firma();
    f.datarozdz = std::nullopt;
    env.loan.setFirma(f);
    EXPECT_THROW(import::importFundData(env.s.db.reporting(), env.s.db.loanAccounting(), env.shown, &env.prompter),
                 std::runtime_error);
    EXPECT_EQ(env.rows("select count(*) from DANE_INST"), QStringList{"0"});
}

TEST(FundData, FoundingDateTexts)
{
    EXPECT_EQ(import::foundingDate(QStringLiteral("1998-04-15")), QDate(1998, 4, 15));
    EXPECT_EQ(import::foundingDate(QLocale::system().toString(QDate(1998, 4, 15), QLocale::ShortFormat)).month(), 4);
    EXPECT_THROW(import::foundingDate(QString()), std::runtime_error);
    EXPECT_THROW(import::foundingDate(QStringLiteral("wczoraj")), std::runtime_error);
}

const char* const kZasady =
    "select ID_ZAS,ID_OK,FUN_NIE_ZYS,MIN_OPR,PO_ANALIZ,MAX_POZ,TRUD_SYT,POT_EKO,KWAL_PRAC,INNE,WYM_TECH,WYM_EKO,"
    "WYM_USL,ET_ZAW,OKRES_SPL from ZASADY where ID_OK=:d0";

TEST(Rules, FirstImportStoresEmptyRules)
{
    Env env;
    env.shown.sheet.setText("cb_fundusz", QStringLiteral("Tak")); // left from a period shown before
    import::carryOverRules(env.s.db.reporting(), env.shown, env.progress);

    EXPECT_EQ(env.rows(QString::fromLatin1(kZasady).replace(":d0", "1")),
              QStringList{"1|1||0||0|||||||||0"}); // texts empty, numbers 0
    EXPECT_EQ(env.shown.sheet.text("cb_fundusz"), QString());
    EXPECT_EQ(env.shown.sheet.valueOrZero("jv_max"), core::Money());
    EXPECT_EQ(env.shown.sheet.countOrZero("Okres_spl"), 0);
    EXPECT_EQ(env.progress.values, std::vector<int>{10});
}

TEST(Rules, PreviousPeriodsRulesReappearUnderTheNextId)
{
    Env env;
    env.ksu("insert into ZASADY (ID_ZAS,ID_OK,FUN_NIE_ZYS,MIN_OPR,PO_ANALIZ,MAX_POZ,TRUD_SYT,POT_EKO,KWAL_PRAC,"
            "INNE,WYM_TECH,WYM_EKO,WYM_USL,ET_ZAW,OKRES_SPL) values (7,3,'Tak',5.25,'Nie',120000.5,'Tak','Tak','Nie',"
            "'Poręczenia gminy','Nie dotyczy','Tak','Nie','Tak',84)");
    env.ksu("insert into ZASADY (ID_ZAS,ID_OK,FUN_NIE_ZYS) values (2,1,'Nie')");
    env.setPeriod({2014, 1, 1}, {2014, 6, 30}, 4, 3);

    import::carryOverRules(env.s.db.reporting(), env.shown, env.progress);

    EXPECT_EQ(env.rows(QString::fromLatin1(kZasady).replace(":d0", "4")),
              QStringList{QStringLiteral("8|4|Tak|5.25|Nie|120000.5|Tak|Tak|Nie|Poręczenia gminy|Nie dotyczy|Tak|"
                                         "Nie|Tak|84")});
    const core::PeriodSheet& sh = env.shown.sheet;
    EXPECT_EQ(sh.text("e_zinne"), QStringLiteral("Poręczenia gminy"));
    EXPECT_EQ(sh.text("cb_wym_tech"), QStringLiteral("Nie dotyczy"));
    EXPECT_EQ(sh.valueOrZero("jv_min_opr"), fixtures::money(5.25));
    EXPECT_EQ(sh.valueOrZero("jv_max"), fixtures::money(120000.5));
    EXPECT_EQ(sh.countOrZero("Okres_spl"), 84);
}

const char* const kDaneKap = "select NAZWA,KWOTA,WPROWADZIL,ZRODLO,cast(DATAW as date) from DANE_KAP where ID_OK=:d0 "
                             "order by ZRODLO, ID";

TEST(CapitalChange, FirstImportCreatesAnEmptyChangeRowAndNoSources)
{
    Env env;
    import::carryOverCapitalChangeAndSources(env.s.db.reporting(), env.shown);

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(env.rows(QString::fromLatin1(kDaneKap).replace(":d0", "1")), QStringList{"|0|1|0|" + today});
    EXPECT_EQ(env.shown.sheet.text("Przyr_spad"), QString());
    EXPECT_EQ(env.shown.sheet.valueOrZero("Prz_kw"), core::Money());
    EXPECT_TRUE(env.shown.sourcesListOpen);
    EXPECT_TRUE(data::capitalSources(env.s.db.reporting(), env.shown.period.currentId).empty());
}

TEST(CapitalChange, ChangeAndSourcesOfThePreviousPeriodReappearWithNewIds)
{
    Env env;
    const char* ins = "insert into DANE_KAP (ID_OK,NAZWA,KWOTA,ZRODLO,WPROWADZIL) values ";
    env.ksu(QString::fromLatin1(ins) + "(2,'Dotacja z urzędu marszałkowskiego',-1500.5,0,1)");
    env.ksu(QString::fromLatin1(ins) + "(2,'Bank Gospodarstwa Krajowego',100000.25,1,1)");
    env.ksu(QString::fromLatin1(ins) + "(1,'Inny okres',5,1,1)");
    env.ksu(QString::fromLatin1(ins) + "(2,'Środki własne',2000,1,1)");
    const QStringList oldIds = env.rows("select ID from DANE_KAP where ID_OK=2 and ZRODLO=1 order by ID");
    env.setPeriod({2014, 1, 1}, {2014, 6, 30}, 3, 2);

    import::carryOverCapitalChangeAndSources(env.s.db.reporting(), env.shown);

    const QString today = QDate::currentDate().toString(Qt::ISODate);
    EXPECT_EQ(env.rows(QString::fromLatin1(kDaneKap).replace(":d0", "3")),
              (QStringList{"Dotacja z urzędu marszałkowskiego|-1500.5|1|0|" + today,
                           "Bank Gospodarstwa Krajowego|100000.25|1|1|" + today, "Środki własne|2000|1|1|" + today}));
    EXPECT_EQ(env.shown.sheet.text("Przyr_spad"), QStringLiteral("Dotacja z urzędu marszałkowskiego"));
    EXPECT_EQ(env.shown.sheet.valueOrZero("Prz_kw"), fixtures::money(-1500.5));

    const auto sources = data::capitalSources(env.s.db.reporting(), env.shown.period.currentId);
    ASSERT_EQ(sources.size(), 2u);
    for (const auto& src : sources)
        EXPECT_FALSE(oldIds.contains(QString::number(src.id))) << src.id;
    EXPECT_EQ(sources[1].nazwa, QStringLiteral("Środki własne"));
    EXPECT_EQ(sources[1].kwota, fixtures::money(2000));
    // the previous period keeps its rows
    EXPECT_EQ(env.rows("select count(*) from DANE_KAP where ID_OK=2"), QStringList{"3"});
}

TEST(CapitalChange, StoredChangeRowIsShownAgain)
{
    Env env;
    import::carryOverCapitalChangeAndSources(env.s.db.reporting(), env.shown);
    env.shown.sheet.setText("Przyr_spad", QStringLiteral("Spłaty pożyczek"));
    env.shown.sheet.setValue("Prz_kw", fixtures::money(2500.75));
    data::storeCapitalChange(env.s.db.reporting(), env.shown.period.currentId, env.shown.sheet);
    env.shown.sheet.clear();
    data::loadCapitalChange(env.s.db.reporting(), env.shown.period.currentId, env.shown.sheet);
    EXPECT_EQ(env.shown.sheet.text("Przyr_spad"), QStringLiteral("Spłaty pożyczek"));
    EXPECT_EQ(env.shown.sheet.valueOrZero("Prz_kw"), fixtures::money(2500.75));
    EXPECT_EQ(env.rows("select count(*) from DANE_KAP where ZRODLO=0"), QStringList{"1"});
}
