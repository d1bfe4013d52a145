// The window's layout: every field with its object name, kind, tab and label; list items; the
// buttons, menu and period widgets; the button states of a new window.
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/Catalogue.h"
#include "ui/AnswerList.h"
#include "ui/MainWindow.h"
#include "ui/WindowSize.h"
#include "ui/NumericEdit.h"
#include "UiTestSupport.h"

using ui::NumericEdit;

namespace {

// One window for the whole suite: the layout tests only read it.
class LayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = std::make_unique<data::Session>();
        window = std::make_unique<ui::MainWindow>(*session, &prompter);
        window->setConnectionStep({});
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Every page laid out, as after the user has looked at each tab.
        for (int i = window->tabs()->count() - 1; i >= 0; --i) {
            window->tabs()->setCurrentIndex(i);
            QApplication::processEvents();
        }
    }
    static void TearDownTestSuite()
    {
        window.reset();
        session.reset();
    }

    // The label naming a widget: its buddy label, else the column heading over it in its grid.
    static QString labelOf(QWidget* w)
    {
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->buddy() == w)
                return l->text();
        return {};
    }
    static QString columnHeadingOf(QWidget* w)
    {
        for (QGridLayout* grid : w->parentWidget()->findChildren<QGridLayout*>()) {
            const int i = grid->indexOf(w);
            if (i < 0)
                continue;
            int row, col, rs, cs;
            grid->getItemPosition(i, &row, &col, &rs, &cs);
            for (int r = row - 1; r >= 0; --r)
                if (QLayoutItem* it = grid->itemAtPosition(r, col))
                    if (auto* l = qobject_cast<QLabel*>(it->widget()); l && !l->text().isEmpty())
                        return l->text();
        }
        return {};
    }
    static QWidget* tabPage(const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); }

    static inline uitest::ScriptedPrompter prompter;
    static inline std::unique_ptr<data::Session> session;
    static inline std::unique_ptr<ui::MainWindow> window;
};

const char* tabName(core::Tab t)
{
    switch (t) {
    case core::Tab::DaneFunduszu: return "Ts_dane_inst";
    case core::Tab::KapitalPozyczkowy: return "Ts_kap_poz";
    case core::Tab::Zasady: return "Ts_zasady";
    case core::Tab::DaneZbiorcze: return "Ts_dane";
    case core::Tab::AktywneStracone: return "Ts_akt_strat";
    }
    return "";
}

bool isAncestor(QWidget* ancestor, QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

TEST_F(LayoutTest, WindowHasItsNameCaptionTabsAndClientSize)
{
    EXPECT_EQ(window->objectName(), "TGlowne");
    EXPECT_EQ(window->windowTitle(), "Opis Struktur danych");
    auto* tabs = window->findChild<QTabWidget*>("Pc_struktura");
    ASSERT_TRUE(tabs);
    const std::vector<std::pair<QString, QString>> expected{
        {"Ts_dane_inst", "Dane Funduszu"},
        {"Ts_kap_poz", "Kapitał pożyczkowy"},
        {"Ts_zasady", "Zasady gospodarowania"},
        {"Ts_dane", "Dane zbiorcze"},
        {"Ts_akt_strat", "Aktywne i stracone pożyczki"},
    };
    ASSERT_EQ(tabs->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), expected[i].first);
        EXPECT_EQ(tabs->tabText(i), expected[i].second);
    }
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->widget(1)->toolTip(), "Aby usunąc nalezy wybrac pozycje z listy i nacisnac przycisk");
    // The designed client area of 1264 x 744 at most; on a smaller screen (the offscreen one is
    // 800 x 600) the unmaximised window takes what the screen leaves, but not less than it needs.
    const QSize central = window->centralWidget()->size();
    EXPECT_LE(central.width(), 1264);
    EXPECT_LE(central.height(), 744);
    const QSize room = window->screen()->availableGeometry().size() - ui::kFrameAllowance;
    EXPECT_EQ(window->size(), window->size().boundedTo(room).expandedTo(window->minimumSizeHint()));
    EXPECT_EQ(window->font().pointSize(), 8);
}

// Every catalogue field: the widget kind and the tab it stands on.
TEST_F(LayoutTest, EveryCatalogueFieldHasItsWidgetKindOnItsTab)
{
    for (const core::FieldInfo& f : core::fields()) {
        SCOPED_TRACE(f.name.toStdString());
        QWidget* w = window->findChild<QWidget*>(f.name);
        ASSERT_TRUE(w);
        EXPECT_TRUE(isAncestor(tabPage(tabName(f.tab)), w));
        switch (f.kind) {
        case core::FieldKind::Text:
            if (f.items.isEmpty()) {
                auto* e = qobject_cast<QLineEdit*>(w);
                ASSERT_TRUE(e);
                EXPECT_FALSE(qobject_cast<NumericEdit*>(w));
            } else {
                auto* list = qobject_cast<ui::AnswerList*>(w);
                ASSERT_TRUE(list);
                EXPECT_TRUE(list->isEditable());
                QStringList items;
                for (int i = 0; i < list->count(); ++i)
                    items << list->itemText(i);
                EXPECT_EQ(items, f.items);
                EXPECT_EQ(list->currentText(), "");
            }
            break;
        case core::FieldKind::Count: {
            auto* e = qobject_cast<NumericEdit*>(w);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->kind(), NumericEdit::Kind::Whole);
            EXPECT_EQ(e->text(), "");
            EXPECT_EQ(e->isReadOnly(), f.readOnly);
            break;
        }
        case core::FieldKind::Value:
        case core::FieldKind::Ratio: {
            auto* e = qobject_cast<NumericEdit*>(w);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->kind(), f.kind == core::FieldKind::Ratio ? NumericEdit::Kind::Ratio
                                 : f.currency                     ? NumericEdit::Kind::Currency
                                                                  : NumericEdit::Kind::Decimal);
            EXPECT_EQ(e->label(), f.label);
            EXPECT_EQ(e->suffix(), f.suffix);
            EXPECT_EQ(e->isReadOnly(), f.readOnly);
            EXPECT_EQ(e->text(), "");
            break;
        }
        case core::FieldKind::Date: EXPECT_TRUE(qobject_cast<QDateEdit*>(w)); break;
        }
    }
}

struct LabelCase {
    const char* field;
    const char* label;
};

class FieldLabel : public LayoutTest, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(FieldLabel, ShowsItsLabel)
{
    QWidget* w = window->findChild<QWidget*>(QString::fromLatin1(GetParam().field));
    ASSERT_TRUE(w);
    EXPECT_EQ(labelOf(w), QString::fromUtf8(GetParam().label));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(NonGenerated, FieldLabel, ::testing::Values(
    LabelCase{"e_nazwa_inst", "Nazwa instytucji prowadzącej fundusz pożyczkowy"},
    LabelCase{"e_nip_inst", "NIP"},
    LabelCase{"e_krs_inst", "KRS"},
    LabelCase{"e_adres_inst", "Ulica nr domu/ lokal"},
    LabelCase{"e_miasto_inst", "Miejscowość"},
    LabelCase{"e_kod_inst", "Kod pocztowy / poczta"},
    LabelCase{"e_tel_inst", "Telefon"},
    LabelCase{"e_fax_inst", "Fax"},
    LabelCase{"e_mail_inst", "E-mail"},
    LabelCase{"dt_rok_inst", "Rok założenia"},
    LabelCase{"cb_forma_inst", "Forma prawna"},
    LabelCase{"cb_grupa", "Wybór grupy kapitału pożyczkowego"},
    LabelCase{"JvValidateEdit7", "Suma:"},
    LabelCase{"Prz_kw", "Przyrost(+)/spadk(-) kapitału"},
    LabelCase{"Przyr_spad", "Przyczyna przyrostu lub spadku kapitału"},
    LabelCase{"cb_fundusz", "Fundusz nie działa dla zysku"},
    LabelCase{"cb_analiza", "Fundusz udziela pożyczek po analizie  ryzyka niespłacenia i po ustanowieniu zabezpieczenia"},
    LabelCase{"jv_min_opr", "Minimalne oprocentowanie"},
    LabelCase{"jv_max", "Maxymalna wielkość pożyczki"},
    LabelCase{"Okres_spl", "Maxymalny okres spłaty pożyczki"},
    LabelCase{"cb_wym_tech", "Podmiot spełnia wymagania w zakresie potencjału technicznego zgodnie z punktem II 1 "
                             "\"Standardu funduszu pożyczkowego i usługi finansowej polegającej na udzielaniu pożyczki\" "},
    LabelCase{"cb_wym_usl", "Podmiot spełnia wymagania w zakresie jakości usług zgodnie z punktem II 3 "
                            "\"Standardu funduszu pożyczkowego i usługi finansowej polegającej na udzielaniu pożyczki\" "},
    LabelCase{"cb_et_zaw", "Fundusz przestrzega zasad etyki zawodowej zgodnie z punktem II 4 "
                           "\"Standardu funduszu pożyczkowego i usługi finansowej polegającej na udzielaniu pożyczki\""},
    LabelCase{"e_zinne", "Inne"},
    LabelCase{"Jvl_ek", "w tym inst ekon i społ"},
    LabelCase{"Jvl_in", "Inne"},
    LabelCase{"l_dzial", "działalność związana z wytwarzaniem i zaopatrywaniem w energię elektryczną, gaz, wodę, oraz "
                         "gospodarowanie ściekami i odpadami (PKD 35-39)"},
    LabelCase{"Jvl_r", "Suma"},
    LabelCase{"sl_zarej", "Suma"},
    LabelCase{"Jvl_po_31_180", "- pożyczki o opóźnieniach w spłacie od 31 do 90 dni"},
    LabelCase{"Jvl_wspol_strat", "Współczynnik strat w danym okresie"}));
// clang-format on

// Labels that come from the catalogue: every rule and every row of active and lost loans.
TEST_F(LayoutTest, CatalogueLabelsNameTheirFields)
{
    for (const core::Rule& r : core::rules())
        EXPECT_EQ(labelOf(window->findChild<QWidget*>(r.field)), r.label) << r.field.toStdString();
    for (const core::ActiveLostRow& r : core::activeLostRows())
        EXPECT_EQ(labelOf(window->findChild<QWidget*>(r.countField)), r.caption) << r.countField.toStdString();
}

// The summary blocks: per category the heading over both its fields, row labels, "Suma" last.
TEST_F(LayoutTest, SummaryBlocksFollowTheCatalogue)
{
    const auto& cats = core::categories();
    for (const core::Grouping& g : core::groupings()) {
        SCOPED_TRACE(g.heading.toStdString());
        int lastX = -1;
        for (int m : g.members) {
            QWidget* count = window->findChild<QWidget*>(cats[m].countField);
            QWidget* value = window->findChild<QWidget*>(cats[m].valueField);
            ASSERT_TRUE(count && value);
            EXPECT_EQ(labelOf(count), cats[m].label);
            EXPECT_EQ(columnHeadingOf(value), cats[m].label);
            EXPECT_EQ(count->parentWidget(), value->parentWidget());
            EXPECT_GT(count->x(), lastX) << "columns left to right";
            lastX = count->x();
            EXPECT_EQ(count->x(), value->x());
            EXPECT_LT(count->y(), value->y()) << "count row above value row";
        }
        QWidget* cs = window->findChild<QWidget*>(g.countSum);
        QWidget* vs = window->findChild<QWidget*>(g.valueSum);
        EXPECT_GT(cs->x(), lastX) << "Suma is the last column";
        EXPECT_EQ(columnHeadingOf(vs), "Suma");
        // The block's heading and the two row labels are in the same panel.
        QStringList texts;
        for (QLabel* l : cs->parentWidget()->findChildren<QLabel*>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(g.heading));
        EXPECT_TRUE(texts.contains("Liczba pożyczek"));
        EXPECT_TRUE(texts.contains("Wartośc pożyczek"));
    }
}

TEST_F(LayoutTest, InsideColumnStandsUnderTheInneHeading)
{
    QWidget* in = window->findChild<QWidget*>("Jvl_in");
    QWidget* ek = window->findChild<QWidget*>("Jvl_ek");
    QLabel* inne = nullptr;
    for (QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy() == in)
            inne = l;
    ASSERT_TRUE(inne);
    const QRect head(inne->mapTo(window.get(), QPoint()), inne->size());
    const QRect ekRect(ek->mapTo(window.get(), QPoint()), ek->size());
    EXPECT_LE(head.left(), in->mapTo(window.get(), QPoint()).x());
    EXPECT_GE(head.right(), ekRect.right()) << "the Inne heading spans the inside column";
}

TEST_F(LayoutTest, SummaryColumnsLineUpAcrossBlocks)
{
    // The n-th column of every block starts at the same x.
    const auto& cats = core::categories();
    std::vector<int> xs;
    for (const core::Grouping& g : core::groupings()) {
        for (size_t i = 0; i < g.members.size(); ++i) {
            QWidget* w = window->findChild<QWidget*>(cats[g.members[i]].countField);
            const int x = w->mapTo(window.get(), QPoint()).x();
            if (xs.size() <= i)
                xs.push_back(x);
            else {
                EXPECT_EQ(x, xs[i]) << g.heading.toStdString() << " column " << i;
            }
        }
    }
}

TEST_F(LayoutTest, ActiveAndLostRowsHaveNumbersHeadingsAndNotes)
{
    QWidget* page = tabPage("Ts_akt_strat");
    QStringList texts;
    for (QLabel* l : page->findChildren<QLabel*>())
        texts << l->text();
    for (const core::ActiveLostRow& r : core::activeLostRows()) {
        EXPECT_TRUE(texts.contains(r.number)) << r.number.toStdString();
        EXPECT_EQ(columnHeadingOf(window->findChild<QWidget*>(r.countField)), "Liczba pożyczek");
        EXPECT_EQ(columnHeadingOf(window->findChild<QWidget*>(r.valueField)), "Wartość pożyczek");
    }
    for (const char* t :
         {"Dodatkowe informajce:", "1b. Pożyczki które na koniec okresu sprawozdawczego mają zaległość od 31 do 90 dni",
          "4. To stosunek pożyczek straconych do pożyczek aktywnych.",
          "1. Pożyczkami aktywnymi nazywamy te, które mają saldo na kapitale (obowiązujące umowy, które "
          "nie są stracone) oprócz:  windykowanych, wypowiedzianych, straconych.  1= 1a +1b +1c  "})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
}

TEST_F(LayoutTest, HeadingsOfEveryTab)
{
    const std::vector<std::pair<const char*, const char*>> headings{
        {"Ts_dane_inst", "Dane o podmiocie prowadzącym fundusz pożyczkowy w okresie"},
        {"Ts_dane_inst", "Dane"},
        {"Ts_dane_inst", "Zapisywanie danych"},
        {"Ts_dane_inst", "od"},
        {"Ts_dane_inst", "do"},
        {"Ts_kap_poz", "Kapitał pożyczkowy w okresie"},
        {"Ts_kap_poz", "Dane dotyczące kapitału pożyczkowego"},
        {"Ts_kap_poz", "Źródła pozyskanego kapitału w okresie sprawozdawczym"},
        {"Ts_zasady", "Zasady gospodarowania Funduszem Pożyczkowym w okresie"},
        {"Ts_dane", "Dane dotyczące udzielonych pożyczek za okres"},
        {"Ts_akt_strat", "Dane dotyczące aktywnych i straconych pożyczek w okresie"},
    };
    for (const auto& [tab, text] : headings) {
        QStringList texts;
        for (QLabel* l : tabPage(tab)->findChildren<QLabel*>())
            texts << l->text();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << tab << ": " << text;
    }
}

struct ButtonCase {
    const char* name;
    const char* caption;
    const char* tab;
};

class Buttons : public LayoutTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Buttons, CaptionTabAndOnlyExitEnabledAtCreation)
{
    auto* b = window->findChild<QPushButton*>(QString::fromLatin1(GetParam().name));
    ASSERT_TRUE(b);
    // The caption as written, with its mnemonic ('&' before the letter Alt picks).
    EXPECT_EQ(b->text(), QString::fromUtf8(GetParam().caption));
    EXPECT_TRUE(isAncestor(tabPage(GetParam().tab), b));
    EXPECT_EQ(b->isEnabled(), QByteArray(GetParam().name) == "bb_wyjscie");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(All, Buttons, ::testing::Values(
    ButtonCase{"bb_zdane", "&Zaimportuj dane", "Ts_dane_inst"},
    ButtonCase{"bb_edycja", "&Edycja okresu", "Ts_dane_inst"},
    ButtonCase{"bb_zapisw", "Zapi&sz zmiany", "Ts_dane_inst"},
    ButtonCase{"bb_zapis", "Zapisz do &pliku", "Ts_dane_inst"},
    ButtonCase{"bb_druk", "&Drukuj dane", "Ts_dane_inst"},
    ButtonCase{"bb_wyjscie", "&Wyjście", "Ts_dane_inst"},
    ButtonCase{"bb_dskl", "Dodaj ", "Ts_kap_poz"},
    ButtonCase{"bb_uskl", "Usuń", "Ts_kap_poz"},
    ButtonCase{"bb_Dzrod", "Dodaj ", "Ts_kap_poz"},
    ButtonCase{"bb_Uzrod", "Usuń", "Ts_kap_poz"}));
// clang-format on

TEST_F(LayoutTest, ExportButtonHint)
{
    EXPECT_EQ(window->button("bb_zapis")->toolTip(), "Zapis i wysłanie danych do KSU");
}

TEST_F(LayoutTest, MenuItemsInOrder)
{
    const QList<QAction*> top = window->menuBar()->actions();
    ASSERT_EQ(top.size(), 1);
    EXPECT_EQ(top[0]->text(), "&Menu");
    const QList<QAction*> items = top[0]->menu()->actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0]->objectName(), "Oprogramie1");
    EXPECT_EQ(items[0]->text(), "&O programie");
    EXPECT_EQ(items[1]->objectName(), "Wczyt");
    EXPECT_EQ(items[1]->text(), "&Wczytanie słownika składników");
    EXPECT_EQ(items[2]->objectName(), "Instalacjawersji1");
    EXPECT_EQ(items[2]->text(), "&Instalacja wersji");
    EXPECT_EQ(items[3]->objectName(), "Historiaportfela1");
    EXPECT_EQ(items[3]->text(), "&Historia portfela");
    EXPECT_EQ(items[4]->objectName(), "Raportbledow1");
    EXPECT_EQ(items[4]->text(), "&Raport błędów importu");
    EXPECT_TRUE(items[5]->isSeparator());
    EXPECT_EQ(items[6]->text(), "&Zamknięcie programu");
    for (QAction* a : items)
        EXPECT_TRUE(a->isEnabled()) << "the menu is usable at once";
}

TEST_F(LayoutTest, PeriodListsAreEditableEmptyAndHoldMonthsAndYears)
{
    const int lastYear = QDate::currentDate().year() + 1;
    for (const char* name : {"cb_odmc", "cb_odrok", "cb_domc", "cb_dorok"}) {
        SCOPED_TRACE(name);
        auto* cb = window->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_TRUE(cb);
        EXPECT_FALSE(qobject_cast<ui::AnswerList*>(cb)) << "no key filter";
        EXPECT_TRUE(cb->isEditable());
        EXPECT_EQ(cb->currentText(), "");
        const bool months = QByteArray(name).endsWith("mc");
        if (months) {
            ASSERT_EQ(cb->count(), 12);
            EXPECT_EQ(cb->itemText(0), "01");
            EXPECT_EQ(cb->itemText(8), "09");
            EXPECT_EQ(cb->itemText(11), "12");
        } else {
            ASSERT_EQ(cb->count(), lastYear - 1985 + 1);
            EXPECT_EQ(cb->itemText(0), "1985");
            EXPECT_EQ(cb->itemText(cb->count() - 1), QString::number(lastYear));
        }
    }
}

TEST_F(LayoutTest, FreeTextCanBeTypedIntoThePeriodLists)
{
    auto* cb = window->findChild<QComboBox*>("cb_odmc");
    cb->lineEdit()->clear();
    cb->setFocus();
    QTest::keyClicks(cb, "5");
    EXPECT_EQ(cb->currentText(), "5");
    cb->setEditText(QString());
}

TEST_F(LayoutTest, PeriodCaptionsHiddenUntilShownThenReadOdAndDo)
{
    const char* names[] = {"Ld_od", "Ld_do", "Lkp_od", "Lkp_do", "Lz_od", "Lz_do", "Lp_od", "Lp_do", "La_od", "La_do"};
    for (const char* n : names) {
        auto* l = window->findChild<QLabel*>(QString::fromLatin1(n));
        ASSERT_TRUE(l) << n;
        EXPECT_TRUE(l->isHidden()) << n;
    }
    window->shown().period.period = core::Period::ofDays(QDate(2013, 1, 1), QDate(2013, 12, 31));
    window->showPeriodCaptions();
    for (const char* n : names) {
        auto* l = window->findChild<QLabel*>(QString::fromLatin1(n));
        EXPECT_FALSE(l->isHidden()) << n;
        EXPECT_EQ(l->text(), QByteArray(n).endsWith("od") ? "od 2013-01-01" : "do 2013-12-31") << n;
    }
    for (const char* n : names)
        window->findChild<QLabel*>(QString::fromLatin1(n))->hide();
}

TEST_F(LayoutTest, OtherWidgetsOfTheTabs)
{
    auto* bar = window->findChild<QProgressBar*>("Postep");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    auto* spr = window->findChild<QLabel*>("spr_imp");
    ASSERT_TRUE(spr);
    EXPECT_TRUE(spr->isHidden());

    auto* suma = window->numeric("JvValidateEdit7");
    ASSERT_TRUE(suma);
    EXPECT_TRUE(suma->isReadOnly());
    EXPECT_EQ(suma->kind(), NumericEdit::Kind::Currency);
    EXPECT_TRUE(qobject_cast<ui::AnswerList*>(window->combo("cb_grupa")));
    EXPECT_EQ(window->combo("cb_grupa")->count(), 0);

    struct GridCase {
        const char* name;
        QStringList visible;
        QString hidden;
    };
    const GridCase grids[] = {
        {"JvDBGrid1", {"Rodzaj ", "Wartość ", "Szczegóły"}, "ID_SKL"},
        {"JvDBGrid2", {"Nazwa źródła", "Kwota"}, "ID"},
    };
    for (const GridCase& g : grids) {
        auto* t = window->findChild<QTableWidget*>(QString::fromLatin1(g.name));
        ASSERT_TRUE(t) << g.name;
        QStringList visible;
        QString hidden;
        for (int c = 0; c < t->columnCount(); ++c)
            (t->isColumnHidden(c) ? hidden : visible.emplaceBack()) = t->horizontalHeaderItem(c)->text();
        EXPECT_EQ(visible, g.visible) << g.name;
        EXPECT_EQ(hidden, g.hidden) << g.name;
        EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_TRUE(isAncestor(tabPage("Ts_kap_poz"), t));
    }
}

TEST_F(LayoutTest, GroupListRefillsFromTheSessionInItsOrder)
{
    window->shown().groups = {{2, "Grupa B", 0, 1}, {1, "Grupa A", 0, 1}};
    window->combo("cb_grupa")->setEditText("stare");
    window->refreshGroupList();
    auto* cb = window->combo("cb_grupa");
    ASSERT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->itemText(0), "Grupa B");
    EXPECT_EQ(cb->itemText(1), "Grupa A");
    EXPECT_EQ(cb->currentText(), "");
    EXPECT_EQ(window->shown().pickedGroup, "");
}

} // namespace
