#include "core/Catalogue.h"

#include <QHash>

namespace core {

namespace {

const QString kStandard =
    QStringLiteral("\"Standardu funduszu pożyczkowego i usługi finansowej polegającej na udzielaniu pożyczki\"");

QString requirementLabel(const QString& scope, const QString& point)
{
    return QStringLiteral("Podmiot spełnia wymagania w zakresie ") + scope + QStringLiteral(" zgodnie z punktem ")
           + point + QLatin1Char(' ') + kStandard + QLatin1Char(' ');
}

std::vector<Category> makeCategories()
{
    // clang-format off
    return {
        // label, count field, value field, count column, value column, XML typ, printed label
        {QStringLiteral("mikro"), "Jvl_mik", "Jvw_mik", "MIKRO_LS", "MIKRO_WS", "typ mikro", "Mikro"},
        {QStringLiteral("małe"), "Jvl_mal", "Jvw_mal", "MALE_LS", "MALE_WS", "typ male", QStringLiteral("Małe")},
        {QStringLiteral("średnie"), "Jvl_sred", "Jvw_sred", "SREDNIE_LS", "SREDNIE_WS", "typ srednie", QStringLiteral("Średnie")},
        {QStringLiteral("Inne"), "Jvl_in", "Jvw_in", "INNE_LS", "INNE_WS", "typ inne", "Inne"},
        {QStringLiteral("w tym inst ekon i społ"), "Jvl_ek", "Jvw_ek", "EKO_LS", "EKO_WS", "typ spoleczne", QStringLiteral("Ekonom. społ.")},

        {QStringLiteral("obrotowy"), "Jvl_obr", "Jvw_obr", "OBROT_LS", "OBROT_WS", "przeznaczenie obrotowy", "Obrotowa"},
        {QStringLiteral("inwestycyjny"), "Jvl_inw", "Jvw_inw", "INWES_LS", "INWES_WS", "przeznaczenie inwestycyjny", "Inwest."},
        {QStringLiteral("inwestycyjno - obrotowy"), "Jvl_oi", "Jvw_oi", "IO_LS", "IO_WS", "przeznaczenie inwestycyjno-obrotowy", "Inwest-obrotowa"},

        {QStringLiteral("rolnictwo,leśnictwo, łowiectwo i rybactwo (PKD 01-03)"), "l_rol", "w_rol", "RO_LS", "RO_WS", "dzialalnosc PKD 01", "Rolnictwo,.."},
        {QStringLiteral("górnictwo i wydobywanie (PKD 05-09)"), "l_gor", "w_gor", "GOR_LS", "GOR_WS", "dzialalnosc PKD 05", QStringLiteral("Górnictwo..")},
        {QStringLiteral("przetwórstwo przemysłowe (PKD 10-33)"), "l_przet", "w_przet", "PRZET_LS", "PRZET_WS", "dzialalnosc PKD 10", QStringLiteral("Przetwórstwo")},
        {QStringLiteral("działalność związana z wytwarzaniem i zaopatrywaniem w energię elektryczną, gaz, wodę, oraz gospodarowanie ściekami i odpadami (PKD 35-39)"),
            "l_dzial", "w_dzial", "DZIAL_LS", "DZIAL_WS", "dzialalnosc PKD 35", "Wytwarzanie i zaop..."},
        {QStringLiteral("budownictwo (PKD 41-43)"), "l_bud", "w_bud", "BUD_LS", "BUD_WS", "dzialalnosc PKD 41", "Budownictwo"},
        {QStringLiteral("handel (PKD 45-47)"), "l_han", "w_han", "HAN_LS", "HAN_WS", "dzialalnosc PKD 45", "Handel"},
        {QStringLiteral("transport (PKD 49-53)"), "l_tran", "w_tran", "TRAN_LS", "TRAN_WS", "dzialalnosc PKD 49", "Transport"},
        {QStringLiteral("pozostałe usługi (PKD 55-96)"), "l_poz", "w_poz", "US_LS", "US_WS", "dzialalnosc PKD 55", QStringLiteral("Pozostałe")},
        {QStringLiteral("inne rodzaje działalności (PKD 97-99)"), "l_in", "w_in", "IN_LS", "IN_WS", "dzialalnosc PKD 97", "Inne rodzaje"},

        {QStringLiteral("< 10 tys"), "Jvl_10", "Jvw_10", "JVL_10", "JVW_10", "kwota do 10", QStringLiteral("<10 tys. zł")},
        {QStringLiteral("pow. 10 - 30 tys"), "Jvl_10_30", "Jvw_10_30", "JVL_10_30", "JVW_10_30", "kwota 10-30", "pow. 10-30 tys."},
        {QStringLiteral("pow. 30 - 50 tys"), "Jvl_30_50", "Jvw_30_50", "JVL_30_50", "JVW_30_50", "kwota 30-50", "pow. 30-50 tys."},
        {QStringLiteral("pow. 50 -120 tys"), "Jvl_50_120", "Jvw_50_120", "JVL_50_120", "JVW_50_120", "kwota 50-120", "pow. 50-120 tys"},
        {QStringLiteral("pow.120 - 300 tys"), "Jvl_120_300", "Jvw_120_300", "JVL_120_300", "JVW_120_300", "kwota 120-300", "pow. 120-300 tys"},
        {QStringLiteral("pow. 300 tys"), "Jvl_300", "Jvw_300", "JVL_300", "JVW_300", "kwota pow. 300", "pow. 300 tys"},

        {QStringLiteral("rozpoczynający działalność gospodarczą (do 12 m-cy od zarejstrowania)"), "l_12mc", "w_12mc", "S_PRZP_LS", "S_PRZP_WS", "status rozpoczynajacy", QStringLiteral("Rozpoczynający dział.")},
        {QStringLiteral("kontynuujący działalność gospodarczą"), "l_kon", "w_kon", "S_PRZK_LS", "S_PRZK_WS", "status kontynuujacy", QStringLiteral("Kontynuujący dział.")},

        {QStringLiteral("kobieta"), "l_kob", "w_kob", "PL_KOB_LS", "PL_KOB_WS", "plec kobieta", "Kobieta"},
        {QStringLiteral("mężczyzna"), "l_men", "w_men", "PL_MEN_LS", "PL_MEN_WS", "plec mezczyzna", QStringLiteral("Mężczyzna")},
        {QStringLiteral("pozostałe"), "l_popl", "w_popl", "PL_POZ_LS", "PL_POZ_WS", "plec pozostale", QStringLiteral("Pozostałe")},

        {QStringLiteral("przedsiębiorcy korzystający z usług funduszu pożyczkowego po raz pierwszy"), "l_pier", "w_pier", "RK_POC_LS", "RK_POC_WS", "rodzaj rozpoczynajacy", "Przed. po raz pierwszy"},
        {QStringLiteral("przedsiębiorcy korzystający z usług funduszu pożyczkowego po raz kolejny"), "l_kol", "w_kol", "RK_KOL_LS", "RK_KOL_WS", "rodzaj kontynuujacy", "Przed. po raz kolejny"},

        {QStringLiteral("obszar wiejski (gminy wiejskie, wiejsko-miejskie oraz miasta poniżej 25 tys. mieszkańców"), "l_wiej", "w_wiej", "MZ_WIEJ_LS", "MZ_WIEJ_WS", "pochodzenie wiejskich", "Obszar wiejski"},
        {QStringLiteral("obszar miejski (miasta powyżej 25 tys. miszkańców"), "l_miej", "w_miej", "MZ_MIEJ_LS", "MZ_MIEJ_WS", "pochodzenie miejskich", "Obszar miejski"},
    };
    // clang-format on
}

std::vector<Grouping> makeGroupings()
{
    // clang-format off
    return {
        {QStringLiteral("Według typu przedsiębiorstwa"), {0, 1, 2, 3, 4}, "Jvl_r", "Jvw_r", false,
            "Jvl_mikExit", "Jvw_mikExit", "TYP PRZED."},
        {QStringLiteral("Według przeznaczenia"), {5, 6, 7}, "Jvl_poz", "Jvw_poz", false,
            "Jvl_obrExit", "Jvw_obrExit", "PRZEZNACZENIE"},
        {QStringLiteral("Według sektora działalności pożyczkobiorcy"), {8, 9, 10, 11, 12, 13, 14, 15, 16}, "sl_dzial", "sw_dzial", true,
            "l_rolExit", "w_rolExit", QStringLiteral("SEKTOR DZIAŁ.")},
        {QStringLiteral("Według wielkości udzielonej pożyczki"), {17, 18, 19, 20, 21, 22}, "Jvl_ra", "Jvw_ra", false,
            "Jvl_10Exit", "Jvw_10Exit", QStringLiteral("WIELKOŚĆ UDZIELONEJ\rPOŻYCZKI")},
        {QStringLiteral("Według statusu przedsiębiorstwa"), {23, 24}, "sl_stat", "sw_stat", false,
            "l_12mcExit", "w_12mcExit", "STATUS PRZED."},
        {QStringLiteral("Według płci przedsiębiorcy"), {25, 26, 27}, "sl_plec", "sw_plec", false,
            "l_kobExit", "w_kobExit", QStringLiteral("PŁEĆ PRZED.")},
        {QStringLiteral("Według rodzaju klienta funduszu pożyczkowego"), {28, 29}, "sl_rodz", "sw_rodz", false,
            "l_pierExit", "w_pierExit", "RODZAJ KLIENTA"},
        {QStringLiteral("Według miejsca zarejestrowania działalności gospodarczej lub miejsca pochodzenia pożyczkobiorcy"), {30, 31}, "sl_zarej", "sw_zarej", false,
            "l_wiejExit", "w_wiejExit", QStringLiteral("MIEJSCE ZAREJESTR.\rDZIAŁALNOŚCI")},
    };
    // clang-format on
}

std::vector<ActiveLostRow> makeActiveLostRows()
{
    // clang-format off
    return {
        {"1.", QStringLiteral("Pożyczki aktywne na koniec okresu sprawozdawczego (obowiązujące umowy)"),
            "Jvl_poz_akt", "Jvw_poz_akt", "PA_L", "PA_W",
            QStringLiteral("Pożyczki aktywne na koniec okresu sprawozdawczego (obowiązujące umowy)"),
            QStringLiteral("Pożyczki aktywne")},
        {"1 a.", QStringLiteral("- spłacane terminowo (opóźnienia w spłacie nie przekraczające 30 dni)"),
            "Jvl_splac_term", "Jvw_splac_term", "ST_L", "ST_W",
            QStringLiteral("- spłacane terminowo (opóźnienia w spłacie nie przekraczające 30 dni)"),
            QStringLiteral("-spłacane terminowo")},
        {"1 b.", QStringLiteral("- pożyczki o opóźnieniach w spłacie od 31 do 90 dni"),
            "Jvl_po_31_180", "Jvw_po_31_180", "PO_31_180_L", "PO_31_180_W",
            QStringLiteral("- pożyczki o opóźnieniach w spłacie od 31 do 90 dni"),
            QStringLiteral("-poż. o opóźnieniach od 31 do 90 dni")},
        {"1 c.", QStringLiteral("- pożyczki o opóźnieniach w spłacie powyżej 90 dni"),
            "Jvl_po_180", "Jvw_po_180", "PO_180_L", "PO_180_W",
            QStringLiteral("- pożyczki o opóźnieniach w spłacie powyżej 90 dni"),
            QStringLiteral("-poż. o opóźnieniach powyżej 90 dni")},
        // The window says "widykacji", the file's category name "windykacji": both as published.
        {"2.", QStringLiteral("Pożyczki dla których zostały wypowiedziane umowy pożyczkowe, w tym podlegające widykacji"),
            "Jvl_pw", "Jvw_pw", "PW_L", "PW_W",
            QStringLiteral("Pożyczki dla których zostały wypowiedziane umowy pożyczkowe, w tym podlegające windykacji"),
            QStringLiteral("-poż. wypowiedziane, windykowane")},
        {"3.", QStringLiteral("Pożyczki stracone w danym okresie"),
            "Jvl_poz_strac", "Jv_poz_strac", "PS_L", "PS_W",
            QStringLiteral("Pożyczki stracone w danym okresie"),
            QStringLiteral("Pożyczki stracone")},
        // The ratio row has no kategoria of its own in the file: its count ratio goes under a fixed percent element.
        {"4.", QStringLiteral("Współczynnik strat w danym okresie"),
            "Jvl_wspol_strat", "Jvw_wspol_strat", "WSDO_L", "WSDO_W",
            QString(),
            QStringLiteral("Wsp. strat w danym okresie")},
    };
    // clang-format on
}

std::vector<Rule> makeRules()
{
    // clang-format off
    return {
        {"cb_fundusz", QStringLiteral("Fundusz nie działa dla zysku"), "FUN_NIE_ZYS", RuleKind::YesNo,
            "fundusz_nie_dziala_dla_zysku", QStringLiteral("Fundusz nie działa dla\rzysku")},
        {"cb_analiza", QStringLiteral("Fundusz udziela pożyczek po analizie  ryzyka niespłacenia i po ustanowieniu zabezpieczenia"), "PO_ANALIZ", RuleKind::YesNo,
            "fundusz_udziela_pozyczek_po_analizie_ryzyka_niesplacenia_i_po_ustanowieniu_zabezpieczenia",
            QStringLiteral("Fundusz udziela pożyczek\rpo analizie ryzyka...")},
        {"cb_syt", QStringLiteral("Pożyczki udzielane są przedsiębiorcom nie będącym w trudnej sytuacji"), "TRUD_SYT", RuleKind::YesNo,
            "pozyczki_udzielane_sa_przedsiebiorcom_nie_bedacym_w_trudnej_sytuacji",
            QStringLiteral("Pożyczki udzielane są\rdla przedsiębiorców w nie\rtrudnej sytuacji")},
        {"cb_kwal", QStringLiteral("Fundusz zatrudnia pracowników posiadających odpowiednie kwalifikacje"), "KWAL_PRAC", RuleKind::YesNo,
            "fundusz_zatrudnia_pracownikow_posiadajacych_odpowiednie_kwalifikacje",
            QStringLiteral("Fundusz zatrudnia \rpracowników z odpowiednimi\rkwalifikacjami")},
        {"jv_min_opr", QStringLiteral("Minimalne oprocentowanie"), "MIN_OPR", RuleKind::Percent,
            QString(), QStringLiteral("Minimalne oprocentowanie")},
        {"jv_max", QStringLiteral("Maxymalna wielkość pożyczki"), "MAX_POZ", RuleKind::Amount,
            QString(), QStringLiteral("Maxymalna wielkość\rpożyczki")},
        {"Okres_spl", QStringLiteral("Maxymalny okres spłaty pożyczki"), "OKRES_SPL", RuleKind::Months,
            QString(), QStringLiteral("Maxymalny okres\rspłaty pożyczki")},
        {"cb_pot", QStringLiteral("Fundusz posiada odpowiedni potencjał ekonomiczny"), "POT_EKO", RuleKind::YesNo,
            "fundusz_posiada_odpowiedni_potencjal_ekonomiczny",
            QStringLiteral("Fundusz posiada\rodpowiedni poencjał ekon.")},
        {"cb_wym_tech", requirementLabel(QStringLiteral("potencjału technicznego"), QStringLiteral("II 1")), "WYM_TECH", RuleKind::Requirement,
            "podmiot_spelnia_wymagania_w_zakresie_potencjalu_technicznego_zgodnie_z_punktem_ii_1_standardu_funduszu_pozyczkowego_i_uslugi_finansowej_polegajacej_na_udzielaniu_pozyczki",
            QStringLiteral("Podmiot spełnia\rwymagania w zakresie\rpot. technicznego")},
        {"cb_wym_eko", requirementLabel(QStringLiteral("potencjału ekonomicznego"), QStringLiteral("II 2")), "WYM_EKO", RuleKind::Requirement,
            "podmiot_spelnia_wymagania_w_zakresie_potencjalu_ekonomicznego_zgodnie_z_punktem_ii_2_standardu_funduszu_pozyczkowego_i_uslugi_finansowej_polegajacej_na_udzielaniu_pozyczki",
            QStringLiteral("Podmiot spełnia\rwymagania w zakresie\rpot. ekonomicznego")},
        {"cb_wym_usl", requirementLabel(QStringLiteral("jakości usług"), QStringLiteral("II 3")), "WYM_USL", RuleKind::Requirement,
            "podmiot_spelnia_wymagania_w_zakresie_jakosci_uslug_zgodnie_z_punktem_ii_3_standardu_funduszu_pozyczkowego_i_uslugi_finansowej_polegajacej_na_udzielaniu_pozyczki",
            QStringLiteral("Podmiot spełnia\rymagania w zakresie\rjakości usług")},
        {"cb_et_zaw", QStringLiteral("Fundusz przestrzega zasad etyki zawodowej zgodnie z punktem II 4 ") + kStandard, "ET_ZAW", RuleKind::Requirement,
            "fundusz_przestrzega_zasad_etyki_zawodowej_zgodnie_z_punktem_ii_4_standardu_funduszu_pozyczkowego_i_uslugi_finansowej_polegajacej_na_udzielaniu_pozyczki",
            QStringLiteral("Fundusz\rprzestrzega\rzasad etyki zaw.")},
        {"e_zinne", QStringLiteral("Inne"), "INNE", RuleKind::Text, QString(), QStringLiteral("Inne")},
    };
    // clang-format on
}

std::vector<FieldInfo> makeFields()
{
    std::vector<FieldInfo> out;
    auto make = [](const QString& name, FieldKind kind, Tab tab) {
        FieldInfo f;
        f.name = name;
        f.kind = kind;
        f.tab = tab;
        return f;
    };
    auto text = [&](const char* name, Tab tab, int maxLength, const QString& label) {
        FieldInfo f = make(QString::fromLatin1(name), FieldKind::Text, tab);
        f.maxLength = maxLength;
        f.label = label;
        out.push_back(f);
    };
    auto list = [&](const char* name, Tab tab, int maxLength, const QStringList& items, const QString& label) {
        FieldInfo f = make(QString::fromLatin1(name), FieldKind::Text, tab);
        f.maxLength = maxLength;
        f.items = items;
        f.label = label;
        out.push_back(f);
    };
    auto numeric = [&](const QString& name, FieldKind kind, Tab tab, bool currency = false, const QString& suffix = {},
                       bool readOnly = false, const QString& label = {}) {
        FieldInfo f = make(name, kind, tab);
        f.currency = currency;
        f.suffix = suffix;
        f.readOnly = readOnly;
        f.label = label;
        out.push_back(f);
    };

    const QStringList yesNo{QString(), QStringLiteral("Tak"), QStringLiteral("Nie")};
    const QStringList requirement{QString(), QStringLiteral("Tak"), QStringLiteral("Nie"),
                                  QStringLiteral("Nie dotyczy")};
    const QString percent = QStringLiteral(" %");

    // Dane Funduszu
    // clang-format off
    text("e_nazwa_inst", Tab::DaneFunduszu, 100, QStringLiteral("Nazwa instytucji prowadzącej fundusz pożyczkowy"));
    text("e_nip_inst", Tab::DaneFunduszu, 15, QStringLiteral("NIP"));
    text("e_krs_inst", Tab::DaneFunduszu, 30, QStringLiteral("KRS"));
    text("e_adres_inst", Tab::DaneFunduszu, 50, QStringLiteral("Ulica nr domu/ lokal"));
    text("e_miasto_inst", Tab::DaneFunduszu, 30, QStringLiteral("Miejscowość"));
    text("e_kod_inst", Tab::DaneFunduszu, 30, QStringLiteral("Kod pocztowy / poczta"));
    text("e_tel_inst", Tab::DaneFunduszu, 30, QStringLiteral("Telefon"));
    text("e_fax_inst", Tab::DaneFunduszu, 30, QStringLiteral("Fax"));
    text("e_mail_inst", Tab::DaneFunduszu, 30, QStringLiteral("E-mail"));
    out.push_back(make(QStringLiteral("dt_rok_inst"), FieldKind::Date, Tab::DaneFunduszu));
    out.back().label = QStringLiteral("Rok założenia");
    list("cb_forma_inst", Tab::DaneFunduszu, 25,
         {QString(), QStringLiteral("Spółka Akcyjna"), QStringLiteral("Spółka Z O.O."), QStringLiteral("Fundacja"),
          QStringLiteral("Stowarzyszenie")}, QStringLiteral("Forma prawna"));

    // Kapitał pożyczkowy: the change of capital (the grids live in the database, not in the sheet)
    numeric(QStringLiteral("Prz_kw"), FieldKind::Value, Tab::KapitalPozyczkowy, false, {}, false,
            QStringLiteral("Przyrost(+)/spadk(-) kapitału"));
    text("Przyr_spad", Tab::KapitalPozyczkowy, 99, QStringLiteral("Przyczyna przyrostu lub spadku kapitału"));
    // clang-format on

    // Zasady gospodarowania
    for (const Rule& r : rules()) {
        const QByteArray name = r.field.toLatin1();
        switch (r.kind) {
        case RuleKind::YesNo: list(name.constData(), Tab::Zasady, 5, yesNo, r.label); break;
        case RuleKind::Requirement: list(name.constData(), Tab::Zasady, 5, requirement, r.label); break;
        case RuleKind::Percent: numeric(r.field, FieldKind::Ratio, Tab::Zasady, false, percent, false, r.label); break;
        case RuleKind::Amount: numeric(r.field, FieldKind::Value, Tab::Zasady, true, {}, false, r.label); break;
        case RuleKind::Months: numeric(r.field, FieldKind::Count, Tab::Zasady, false, {}, false, r.label); break;
        case RuleKind::Text: text(name.constData(), Tab::Zasady, 80, r.label); break;
        }
    }

    // Dane zbiorcze: per block the count row with its sum, then the value row with its sum
    const auto& cats = categories();
    for (const Grouping& g : groupings()) {
        for (int m : g.members)
            numeric(cats[m].countField, FieldKind::Count, Tab::DaneZbiorcze);
        numeric(g.countSum, FieldKind::Count, Tab::DaneZbiorcze, false, {}, g.sumReadOnly);
        for (int m : g.members)
            numeric(cats[m].valueField, FieldKind::Value, Tab::DaneZbiorcze);
        numeric(g.valueSum, FieldKind::Value, Tab::DaneZbiorcze, false, {}, g.sumReadOnly);
    }

    // Aktywne i stracone pożyczki
    for (const ActiveLostRow& row : activeLostRows()) {
        if (row.xmlTyp.isEmpty()) {
            numeric(row.countField, FieldKind::Ratio, Tab::AktywneStracone, false, percent);
            numeric(row.valueField, FieldKind::Ratio, Tab::AktywneStracone);
        } else {
            numeric(row.countField, FieldKind::Count, Tab::AktywneStracone);
            numeric(row.valueField, FieldKind::Value, Tab::AktywneStracone, true);
        }
    }

    // The figures are named by their block and column, as the window shows them.
    QHash<QString, QString> labels;
    for (const Grouping& g : groupings()) {
        for (int m : g.members) {
            labels.insert(cats[m].countField, QStringLiteral("Liczba pożyczek, ") + cats[m].label + QStringLiteral(" (")
                                                  + g.heading + QLatin1Char(')'));
            labels.insert(cats[m].valueField, QStringLiteral("Wartość pożyczek, ") + cats[m].label
                                                  + QStringLiteral(" (") + g.heading + QLatin1Char(')'));
        }
        labels.insert(g.countSum, QStringLiteral("Liczba pożyczek, Suma (") + g.heading + QLatin1Char(')'));
        labels.insert(g.valueSum, QStringLiteral("Wartość pożyczek, Suma (") + g.heading + QLatin1Char(')'));
    }
    for (const ActiveLostRow& row : activeLostRows()) {
        labels.insert(row.countField, row.number + QLatin1Char(' ') + row.caption + QStringLiteral(", liczba"));
        labels.insert(row.valueField, row.number + QLatin1Char(' ') + row.caption + QStringLiteral(", wartość"));
    }
    for (FieldInfo& f : out)
        if (f.label.isEmpty())
            f.label = labels.value(f.name);
    return out;
}

} // namespace

const std::vector<Category>& categories()
{
    static const std::vector<Category> table = makeCategories();
    return table;
}

const std::vector<int>& xmlCategoryOrder()
{
    // sizes, purposes, bands, status (continuing first), client kind, gender, area (urban first), sectors
    static const std::vector<int> order{0,  1,  2,  3,  4,  5,  6,  7, 17, 18, 19, 20, 21, 22, 24, 23,
                                        28, 29, 25, 26, 27, 31, 30, 8, 9,  10, 11, 12, 13, 14, 15, 16};
    return order;
}

const std::vector<Grouping>& groupings()
{
    static const std::vector<Grouping> table = makeGroupings();
    return table;
}

const std::vector<ActiveLostRow>& activeLostRows()
{
    static const std::vector<ActiveLostRow> table = makeActiveLostRows();
    return table;
}

const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table = makeRules();
    return table;
}

namespace {
const Rule* ruleByField(const char* field)
{
    for (const Rule& r : rules())
        if (r.field == QLatin1String(field))
            return &r;
    return nullptr;
}
} // namespace

const std::vector<const Rule*>& xmlFlagRules()
{
    static const std::vector<const Rule*> order{
        ruleByField("cb_fundusz"), ruleByField("cb_analiza"), ruleByField("cb_syt"),
        ruleByField("cb_pot"),     ruleByField("cb_kwal"),    ruleByField("cb_wym_tech"),
        ruleByField("cb_wym_eko"), ruleByField("cb_wym_usl"), ruleByField("cb_et_zaw")};
    return order;
}

const std::vector<const Rule*>& printRules()
{
    static const std::vector<const Rule*> order{
        ruleByField("cb_fundusz"),  ruleByField("jv_min_opr"), ruleByField("cb_analiza"), ruleByField("jv_max"),
        ruleByField("Okres_spl"),   ruleByField("cb_syt"),     ruleByField("cb_pot"),     ruleByField("cb_kwal"),
        ruleByField("cb_wym_tech"), ruleByField("cb_wym_eko"), ruleByField("cb_wym_usl"), ruleByField("cb_et_zaw"),
        ruleByField("e_zinne")};
    return order;
}

const std::vector<FieldInfo>& fields()
{
    static const std::vector<FieldInfo> table = makeFields();
    return table;
}

QString fieldLabel(const QString& name)
{
    const FieldInfo* f = findField(name);
    return f && !f->label.isEmpty() ? f->label : name;
}

const FieldInfo* findField(const QString& name)
{
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto& all = fields();
        for (int i = 0; i < int(all.size()); ++i)
            h.insert(all[i].name, i);
        return h;
    }();
    const auto it = index.constFind(name);
    return it == index.constEnd() ? nullptr : &fields()[*it];
}

const Grouping* groupingOfMember(const QString& field, bool* isCount)
{
    const auto& cats = categories();
    for (const Grouping& g : groupings()) {
        for (int m : g.members) {
            if (cats[m].countField == field || cats[m].valueField == field) {
                if (isCount)
                    *isCount = cats[m].countField == field;
                return &g;
            }
        }
    }
    return nullptr;
}

} // namespace core
