// The window's period and capital actions on real databases: opening a period into the widgets,
// the capital tab's grids and dialogs, the XML file and the printed summary.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fixtures/LoanDb.h"
#include "core/Document.h"
#include "support/ReportingDb.h"
#include "ui/AddComponentDialog.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "ui/SourceDialog.h"
#include "support/DefaultLocale.h"
#include "UiTestSupport.h"

using testsupport::money;
using Kind = testsupport::RecordingPrompter::Kind;

namespace {

// Runs `fn` on the modal dialog that the next action opens (it must close it).
void onNextModal(std::function<void(QWidget*)> fn)
{
    QTimer::singleShot(0, [fn] { fn(QApplication::activeModalWidget()); });
}

class CapitalUi : public ::testing::Test, public testsupport::ReportingSession {
protected:
    void SetUp() override
    {
        period(2, QDate(2013, 1, 1), QDate(2013, 12, 31));
        operatorRow(2, QStringLiteral("Fundacja Testowa"));
        changeRow(2, QStringLiteral("Wzrost"), money("100"));
        source(2, QStringLiteral("Bank"), money("1234567.5"));
        run(QStringLiteral("insert into POZYCZKI (ID_OK,MIKRO_LS,MALE_LS,EKO_LS) values (:d0,2,3,2)"), {qint64(2)});
        dictionary(QStringLiteral("Kapitał własny"), 10, 0, 0);
        dictionary(QStringLiteral("Dotacja"), 11, 10, 1);
        dictionary(QStringLiteral("Pożyczka"), 12, 10, 2);
        dictionary(QStringLiteral("Inne"), 13, 10, 3);
        dictionary(QStringLiteral("Bank"), 121, 12, 0);
        component(1, 2, QStringLiteral("Dotacja"), money("1000"), 11, 10, 1, "");
        component(2, 2, QStringLiteral("Inne"), money("250.5"), 13, 10, 3, QStringLiteral("opis"));

        session.db.attachTarvo(loan.params());
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setReportViewer([this](const core::Document& doc, bool errorReport) {
            shownDoc = doc;
            shownAsErrorReport = errorReport;
        });
        window->setConnectionStep({});
        window->show();
        window->setButtonEnabled("bb_edycja", true); // as the connection step leaves it
        open("01", "2013", "12", "2013");
        prompter.clear();
    }
    void TearDown() override
    {
        window.reset();
        session.db.tarvo.detach();
    }

    void open(const char* odmc, const char* odrok, const char* domc, const char* dorok)
    {
        window->combo("cb_odmc")->setCurrentText(odmc);
        window->combo("cb_odrok")->setCurrentText(odrok);
        window->combo("cb_domc")->setCurrentText(domc);
        window->combo("cb_dorok")->setCurrentText(dorok);
        window->button("bb_edycja")->click();
    }

    void pickGroup(const QString& name)
    {
        QComboBox* grupa = window->combo("cb_grupa");
        const int i = grupa->findText(name);
        ASSERT_GE(i, 0);
        grupa->setCurrentIndex(i);
        emit grupa->activated(i);
    }

    QTableWidget* grid() { return window->componentGrid(); }
    // The cell's editor, opened with F2 as the user does, its text selected.
    QLineEdit* editCell(int row, int col)
    {
        window->tabs()->setCurrentWidget(window->widget("Ts_kap_poz"));
        grid()->setFocus(Qt::MouseFocusReason);
        grid()->setCurrentCell(row, col);
        QTest::keyClick(grid(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor)
            editor->selectAll();
        return editor;
    }
    // Ends the cell's edit with Enter; the delegate commits it once the key has been handled.
    void commitCell(QLineEdit* editor)
    {
        QPointer<QLineEdit> alive(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !alive || !alive->isVisible(); })) << "the cell editor closes";
        QApplication::processEvents();
    }
    QString cell(QTableWidget* g, int row, int col) { return g->item(row, col) ? g->item(row, col)->text() : "<none>"; }
    QString sumText() { return window->numeric("JvValidateEdit7")->text(); }
    ui::AddComponentDialog* dialog() { return window->findChild<ui::AddComponentDialog*>("Tdodaj_s"); }

    fixtures::LoanDb loan;
    std::unique_ptr<ui::MainWindow> window;
    core::Document shownDoc;
    bool shownAsErrorReport = true;
};

TEST_F(CapitalUi, OpeningShowsThePeriodInTheWidgets)
{
    EXPECT_EQ(window->widget<QLineEdit>("e_nazwa_inst")->text(), QStringLiteral("Fundacja Testowa"));
    EXPECT_EQ(window->numeric("Jvl_r")->text(), "7");
    EXPECT_EQ(window->widget<QLabel>("Lkp_od")->text(), "od 2013-01-01");
    EXPECT_FALSE(window->widget<QLabel>("La_do")->isHidden());
    EXPECT_EQ(window->combo("cb_grupa")->count(), 1);
    EXPECT_EQ(window->combo("cb_grupa")->currentText(), "");
    ASSERT_EQ(window->sourcesGrid()->rowCount(), 1);
    EXPECT_EQ(cell(window->sourcesGrid(), 0, 1), "Bank");
    EXPECT_EQ(grid()->rowCount(), 0);
    for (const char* b : {"bb_zapis", "bb_druk", "bb_zapisw", "bb_Dzrod", "bb_Uzrod"})
        EXPECT_TRUE(window->button(b)->isEnabled()) << b;
    EXPECT_FALSE(window->button("bb_dskl")->isEnabled());
    EXPECT_FALSE(window->button("bb_uskl")->isEnabled());
}

TEST_F(CapitalUi, NeverImportedPeriodLeavesTheWidgetsAsTheyWere)
{
    window->widget<QLineEdit>("e_nazwa_inst")->setText("Zmienione");
    open("01", "2020", "12", "2020");
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Podany okres, nie został jeszcze zaimportowany !"));
    EXPECT_EQ(window->widget<QLineEdit>("e_nazwa_inst")->text(), "Zmienione");
    EXPECT_EQ(window->widget<QLabel>("Lkp_od")->text(), "od 2013-01-01");
}

TEST_F(CapitalUi, PickedGroupFillsTheGridAndGridEditsGoToTheDatabase)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(cell(grid(), 0, 0), "Dotacja");
    EXPECT_EQ(cell(grid(), 1, 3), "opis");
    EXPECT_TRUE(grid()->isColumnHidden(2));
    EXPECT_FALSE(grid()->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("1250.5"));
    EXPECT_TRUE(window->button("bb_dskl")->isEnabled());

    grid()->item(0, 1)->setText("2000,25");
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("2250.75"));
    grid()->item(1, 3)->setText(QStringLiteral("nowy opis"));
    EXPECT_EQ(text("select WARTOSC || '|' || (select SZCZEGOLY from KAPITAL_FUND where ID_SKL=2) from KAPITAL_FUND "
                   "where ID_SKL=1"),
              QStringLiteral("2000.25|nowy opis"));
    EXPECT_TRUE(prompter.shown().empty());
    grid()->item(0, 1)->setText("abc"); // no number: the cell keeps its value, and says why
    EXPECT_EQ(cell(grid(), 0, 1), QStringLiteral("2\u00a0000,25"));
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("2250.75"));
    EXPECT_EQ(window->shown().pendingComponentEdits.size(), 2u);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Warning);
}

TEST_F(CapitalUi, AddDialogOffersTheDetailOfTheChosenKindAndAddsTheComponent)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    window->button("bb_dskl")->click();
    ui::AddComponentDialog* d = dialog();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->isModal());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Dodawanie składnika kapitału pożyczkowego Funduszu Pożyczkowego"));
    auto* skl = d->findChild<QComboBox*>("cb_skl");
    auto* szcz = d->findChild<QComboBox*>("cb_szcz");
    auto* uw = d->findChild<QLineEdit*>("e_uw");
    EXPECT_EQ(skl->count(), 4);
    EXPECT_FALSE(szcz->isVisible());
    EXPECT_FALSE(uw->isVisible());

    auto choose = [](QComboBox* c, const QString& text) {
        const int i = c->findText(text);
        c->setCurrentIndex(i);
        emit c->activated(i);
    };
    choose(skl, "Inne");
    EXPECT_TRUE(uw->isVisible());
    EXPECT_FALSE(szcz->isVisible());
    choose(skl, QStringLiteral("Pożyczka"));
    EXPECT_FALSE(uw->isVisible());
    ASSERT_TRUE(szcz->isVisible());
    EXPECT_EQ(szcz->count(), 2);
    choose(szcz, "Bank");
    d->findChild<ui::NumericEdit*>("Jvw_kap")->setMoney(money("500"));
    d->findChild<QPushButton*>("BitBtn1")->click();

    EXPECT_EQ(text("select SKLADNIK || '|' || WARTOSC || '|' || SZCZEGOLY from KAPITAL_FUND where ID_SKL=3"),
              QStringLiteral("Pożyczka|500.00|Bank"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("1750.5"));
    EXPECT_EQ(prompter.shown().back().text, QStringLiteral("Składnik dodany pomyślnie"));
    EXPECT_EQ(skl->currentText(), "");
}

TEST_F(CapitalUi, AddDialogWithoutAComponentWarnsAndStaysOpenAndEscResetsIt)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    window->button("bb_dskl")->click();
    ui::AddComponentDialog* d = dialog();
    d->findChild<QPushButton*>("BitBtn1")->click();
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].caption, QStringLiteral("Uwaga !"));
    EXPECT_TRUE(d->isVisible());

    auto* skl = d->findChild<QComboBox*>("cb_skl");
    skl->setCurrentIndex(skl->findText("Inne"));
    emit skl->activated(skl->currentIndex());
    d->findChild<ui::NumericEdit*>("Jvw_kap")->setMoney(money("5"));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(skl->currentText(), "");
    EXPECT_FALSE(d->findChild<ui::NumericEdit*>("Jvw_kap")->money().has_value());
    EXPECT_TRUE(d->findChild<QLineEdit*>("e_uw")->isHidden());
    EXPECT_EQ(scalar("select count(*) from KAPITAL_FUND"), 2);
}

TEST_F(CapitalUi, RemovingTheCurrentComponentAsksAndRefreshes)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    grid()->setCurrentCell(1, 0);
    prompter.setAnswers({true});
    window->button("bb_uskl")->click();
    EXPECT_EQ(scalar("select count(*) from KAPITAL_FUND"), 1);
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("1000"));
    EXPECT_EQ(prompter.shown().back().caption, QStringLiteral("Usunięto składnik"));
}

TEST_F(CapitalUi, SourceDialogAddsEditsAndDoubleClickOnAnEmptyGridOpensNothing)
{
    QString title;
    QSize size;
    onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<ui::SourceDialog*>(w);
        ASSERT_TRUE(d);
        title = d->windowTitle();
        size = d->size();
        d->findChild<QLineEdit*>("e_nazwa_zrodla")->setText(QStringLiteral("Gmina Łąck"));
        d->findChild<ui::NumericEdit*>("e_kwota_zrodla")->setMoney(money("750.5"));
        d->findChild<QPushButton*>("bb_zapisz_zrodlo")->click();
    });
    window->button("bb_Dzrod")->click();
    EXPECT_EQ(title, QStringLiteral("Dodawanie źródła"));
    EXPECT_EQ(size, QSize(410, 244));
    ASSERT_EQ(window->sourcesGrid()->rowCount(), 2);
    EXPECT_EQ(cell(window->sourcesGrid(), 1, 1), QStringLiteral("Gmina Łąck"));

    onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<ui::SourceDialog*>(w);
        ASSERT_TRUE(d);
        title = d->windowTitle();
        EXPECT_EQ(d->findChild<QLineEdit*>("e_nazwa_zrodla")->text(), "Bank");
        EXPECT_EQ(d->findChild<ui::NumericEdit*>("e_kwota_zrodla")->money(), money("1234567.5"));
        d->findChild<QLineEdit*>("e_nazwa_zrodla")->setText("Bank Spółdzielczy");
        d->findChild<QPushButton*>("bb_zapisz_zrodlo")->click();
    });
    window->onSourcesDoubleClicked(window->sourcesGrid()->model()->index(0, 1));
    EXPECT_EQ(title, QStringLiteral("Edycja źródła"));
    EXPECT_EQ(text("select NAZWA || '|' || KWOTA from DANE_KAP where ZRODLO=1 order by ID"),
              QStringLiteral("Bank Spółdzielczy|1234567.50"));

    window->sourcesGrid()->setCurrentCell(0, 1);
    window->button("bb_Uzrod")->click();
    window->sourcesGrid()->setCurrentCell(0, 1);
    window->button("bb_Uzrod")->click();
    EXPECT_EQ(window->sourcesGrid()->rowCount(), 0);
    EXPECT_TRUE(prompter.shown().empty());

    bool opened = false;
    onNextModal([&](QWidget* w) {
        opened = w != nullptr;
        if (w)
            w->close();
    });
    window->onSourcesDoubleClicked(QModelIndex());
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST_F(CapitalUi, EnteringTheCapitalTabRefreshesTheSum)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    exec("update KAPITAL_FUND set WARTOSC=1 where ID_SKL=2");
    QTabWidget* tabs = window->tabs();
    tabs->setCurrentIndex(0);
    tabs->setCurrentWidget(window->widget("Ts_kap_poz"));
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("1001"));
}

TEST_F(CapitalUi, SaveToFileAndPrintUseTheWidgetsAsTheyStand)
{
    window->numeric("Jvl_mik")->setCount(42);
    uitest::answerFindings(true);
    window->button("bb_zapis")->click();
    QFile xml(session.folders.exportDir + "/plik.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains("<ilosc>42</ilosc>"));
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_TRUE(prompter.shown().back().text.startsWith(QStringLiteral("Plik zapisany pomyślnie w ")));

    window->button("bb_druk")->click();
    EXPECT_FALSE(shownAsErrorReport);
    EXPECT_GT(shownDoc.rowCount(), 3);
    EXPECT_EQ(shownDoc.cell(1, 3), "42");
}

// Texts stored longer than their fields' typing limits: shown whole, saved whole and written
// whole to the report file.
TEST_F(CapitalUi, StoredTextsLongerThanTheirFieldsOpenSaveAndExportWhole)
{
    const QString mail = QStringLiteral("sekretariat.funduszu.pozyczkowego@frp-k.pl"); // 42, field 30
    const QString adres = QStringLiteral("ul. Marszałka Józefa Piłsudskiego 142/15, lok. użytkowy 3"); // 57, field 50
    const QString inne = QStringLiteral("Pożyczki tylko dla przedsiębiorców z powiatu kieleckiego i koneckiego, "
                                        "po pozytywnej opinii komitetu."); // 101, field 80
    const QString powod = QString(50, QLatin1Char('x')) + QString(50, QChar(0x017C)); // 100, field 99
    run(QStringLiteral("update DANE_INST set EMAIL=:d0, ADRES=:d1"), {mail, adres});
    run(QStringLiteral(
            "insert into ZASADY (ID_ZAS,ID_OK,FUN_NIE_ZYS,WYM_TECH,INNE) values (1,2,'Tak','Nie dotyczy',:d0)"),
        {inne});
    run(QStringLiteral("update DANE_KAP set NAZWA=:d0 where ZRODLO=0"), {powod});
    open("01", "2013", "12", "2013");

    EXPECT_EQ(window->widget<QLineEdit>("e_mail_inst")->text(), mail);
    EXPECT_EQ(window->widget<QLineEdit>("e_adres_inst")->text(), adres);
    EXPECT_EQ(window->widget<QLineEdit>("e_zinne")->text(), inne);
    EXPECT_EQ(window->widget<QLineEdit>("Przyr_spad")->text(), powod);
    EXPECT_EQ(window->combo("cb_wym_tech")->currentText(), QStringLiteral("Nie dotyczy"));

    prompter.clear();
    QTest::mouseClick(window->button("bb_zapisw"), Qt::LeftButton);
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, QStringLiteral("Dane zaktualizowane"));
    EXPECT_EQ(text("select EMAIL || '|' || ADRES from DANE_INST"), mail + "|" + adres);
    EXPECT_EQ(text("select WYM_TECH || '|' || INNE from ZASADY where ID_OK=2"), QStringLiteral("Nie dotyczy|") + inne);
    EXPECT_EQ(text("select NAZWA from DANE_KAP where ZRODLO=0 and ID_OK=2"), powod);

    uitest::answerFindings(true);
    QTest::mouseClick(window->button("bb_zapis"), Qt::LeftButton);
    QFile xml(session.folders.exportDir + "/plik.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(xml.readAll());
    EXPECT_TRUE(written.contains(inne));
    EXPECT_TRUE(written.contains(powod));
}

// Typed without a leading zero, "1" is January: the period January to December opens, not the
// October one that a completed "10" would find.
TEST_F(CapitalUi, PeriodTypedWithoutLeadingZeroOpensThatPeriod)
{
    period(3, QDate(2013, 10, 1), QDate(2013, 12, 31));
    for (const auto& [list, typed] : {std::pair{"cb_odmc", "1"}, std::pair{"cb_odrok", "2013"},
                                      std::pair{"cb_domc", "12"}, std::pair{"cb_dorok", "2013"}}) {
        QLineEdit* edit = window->combo(list)->lineEdit();
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Tab);
    }
    prompter.clear();
    QTest::mouseClick(window->button("bb_edycja"), Qt::LeftButton);
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, QStringLiteral("Podany okres był już importowany i można go edytować"));
    EXPECT_EQ(window->widget<QLabel>("Ld_od")->text(), "od 2013-01-01");
    EXPECT_EQ(window->shown().period.currentId, 2);
}

TEST_F(CapitalUi, GridValueTooBigForItsColumnIsRefusedWithAWarning)
{
    window->tabs()->setCurrentWidget(window->widget("Ts_kap_poz"));
    pickGroup(QStringLiteral("Kapitał własny"));
    const QString shownText = cell(grid(), 0, 1);
    grid()->setFocus(Qt::MouseFocusReason);
    grid()->setCurrentCell(0, 1);
    QTest::keyClick(grid(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "10000000000000");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the edit once the key has been handled.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.shown().empty(); }));

    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Warning);
    EXPECT_EQ(prompter.shown()[0].caption, QStringLiteral("Błąd!"));
    EXPECT_TRUE(prompter.shown()[0].text.startsWith(
        QStringLiteral("Liczba w polu \u201EWartość (Dotacja)\u201D jest za duża. ")))
        << prompter.shown()[0].text.toStdString();
    EXPECT_EQ(cell(grid(), 0, 1), shownText);
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("1250.5"));
    EXPECT_EQ(text("select WARTOSC || '' from KAPITAL_FUND where ID_SKL=1"), "1000.00");
}

// An amount edited in the grid as the grid shows it, grouping included, is taken in any locale
// (in en_US a shown "1,000.00" was once silently put back when edited).
TEST_F(CapitalUi, GridAmountEditedAsShownIsTakenInAnyLocale)
{
    window->tabs()->setCurrentWidget(window->widget("Ts_kap_poz"));
    struct Case {
        const char* locale;
        const char* shown;
        const char* stored; // after typing "2" in front of it
        const char* shownAfter;
    };
    for (const Case& c : {Case{"en_US", "1,000.00", "21000.00", "21,000.00"},
                          Case{"pl_PL", "21\u00a0000,00", "221000.00", "221\u00a0000,00"},
                          Case{"de_DE", "221.000,00", "2221000.00", "2.221.000,00"}}) {
        testsupport::DefaultLocale locale(c.locale);
        pickGroup(QStringLiteral("Kapitał własny"));
        EXPECT_EQ(cell(grid(), 0, 1), QString::fromUtf8(c.shown)) << c.locale;
        grid()->setFocus(Qt::MouseFocusReason);
        grid()->setCurrentCell(0, 1);
        QTest::keyClick(grid(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClicks(editor, "2");
        QTest::keyClick(editor, Qt::Key_Return);
        const QString stored = QString::fromLatin1(c.stored);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return text("select WARTOSC || '' from KAPITAL_FUND where ID_SKL=1") == stored;
        })) << c.locale
            << ": " << text("select WARTOSC || '' from KAPITAL_FUND where ID_SKL=1").toStdString();
        EXPECT_EQ(cell(grid(), 0, 1), QString::fromUtf8(c.shownAfter)) << c.locale;
    }
    EXPECT_TRUE(prompter.shown().empty());
}

// A value typed into the grid is stored when it is typed: it is there after the program has
// ended (its connection let go without a commit) and another one has opened the database.
TEST_F(CapitalUi, GridEditOutlivesTheProgram)
{
    window->tabs()->setCurrentWidget(window->widget("Ts_kap_poz"));
    pickGroup(QStringLiteral("Kapitał własny"));
    grid()->setFocus(Qt::MouseFocusReason);
    grid()->setCurrentCell(0, 1);
    QTest::keyClick(grid(), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "4321,5");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->numeric("JvValidateEdit7")->money() == money("4572"); }));

    // The program ends without saving: the window goes, the connections are let go.
    window.reset();
    session.db.disconnectAll();

    fb::Database other;
    other.attach(params());
    {
        fb::Transaction tr(other);
        fb::Query q(tr, QStringLiteral("select WARTOSC from KAPITAL_FUND where ID_SKL=1"));
        q.execute();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text(0), QStringLiteral("4321.5"));
    }
    other.detach();
}

// The add dialog's free-text detail holds back typing at its column's 100 characters and cuts a
// paste that does not fit to what fits, saying so.
TEST_F(CapitalUi, AddDialogDetailKeepsToItsColumn)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    window->button("bb_dskl")->click();
    ui::AddComponentDialog* d = dialog();
    ASSERT_TRUE(d);
    QApplication::setActiveWindow(d);
    auto* skl = d->findChild<QComboBox*>("cb_skl");
    skl->setFocus(Qt::MouseFocusReason);
    while (skl->currentText() != QStringLiteral("Inne") && skl->currentIndex() < skl->count() - 1)
        QTest::keyClick(skl, Qt::Key_Down);
    emit skl->activated(skl->currentIndex());
    auto* uw = d->findChild<QLineEdit*>("e_uw");
    ASSERT_TRUE(uw->isVisible());
    uw->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([uw] { return uw->hasFocus(); }));
    QTest::keyClicks(uw, QString(105, QLatin1Char('d')));
    EXPECT_EQ(uw->text(), QString(100, QLatin1Char('d')));
    QTest::keyClick(uw, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(uw, Qt::Key_Delete);
    QApplication::clipboard()->setText(QString(120, QLatin1Char('p')));
    QTest::keyClick(uw, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(uw->text(), QString(100, QLatin1Char('p')));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.shown().empty(); }));
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Pole \u201ESzczegóły\u201D mieści najwyżej 100 znaków: "
                                                       "wklejono tylko początek tekstu (100 z 120 znaków), reszta "
                                                       "została obcięta."));
}

// The add dialog's value refuses an amount its column cannot hold, keeps the one before, and
// the dialog stays open.
TEST_F(CapitalUi, AddDialogValueTooBigForItsColumnIsRefused)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    window->button("bb_dskl")->click();
    ui::AddComponentDialog* d = dialog();
    ASSERT_TRUE(d);
    QApplication::setActiveWindow(d);
    auto* kap = d->findChild<ui::NumericEdit*>("Jvw_kap");
    kap->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([kap] { return kap->hasFocus(); }));
    QTest::keyClicks(kap, "250");
    QTest::keyClick(kap, Qt::Key_Return);
    QTest::keyClick(kap, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(kap, "-10000000000000");
    QTest::keyClick(kap, Qt::Key_Return);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Warning);
    EXPECT_TRUE(prompter.shown()[0].text.startsWith(QStringLiteral("Liczba w polu \u201EWartość\u201D jest za mała. ")))
        << prompter.shown()[0].text.toStdString();
    EXPECT_EQ(kap->money(), money("250"));
    EXPECT_TRUE(d->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Typed amounts, the grid's columns, stored texts

QString storedValue(testsupport::ReportingDb& db, int idSkl)
{
    return db.text(QStringLiteral("select WARTOSC || '' from KAPITAL_FUND where ID_SKL=%1").arg(idSkl));
}

QString refusedAmount(const QString& typed, const QString& label)
{
    return QStringLiteral("Tekst \u201E") + typed + QStringLiteral("\u201D w polu \u201E") + label
           + QStringLiteral("\u201D nie jest jedną liczbą. Kwotę wpisz cyframi, na przykład 1500,50 albo 1\u00a0500,50."
                            "\rPrzywrócono poprzednią wartość.");
}

struct TypedAmount {
    const char* typed;
    const char* stored; // nullptr: refused, the value before stays
    const char* shown; // in the grid
};

// clang-format off
const TypedAmount kTypedAmounts[] = {
    {"1.500,50", "1500.50", "1\u00a0500,50"},
    {"1 500,50", "1500.50", "1\u00a0500,50"},
    {"2.000,00", "2000.00", "2\u00a0000,00"},
    {"1,234.56", nullptr, nullptr},
    {"12a", nullptr, nullptr},
};
// clang-format on

// Typed into the grid's value cell (which held 1 000,00 of a group summing 1 250,50): a Polish
// grouping is stored as meant; a text that is not one number is refused with a warning naming the
// cell, and the cell, the sum and the database keep the value before.
TEST_F(CapitalUi, GridValueTypedWithGroupingIsStoredAndNoNumberIsRefused)
{
    testsupport::DefaultLocale polish("pl_PL");
    for (const TypedAmount& c : kTypedAmounts) {
        SCOPED_TRACE(c.typed);
        exec("update KAPITAL_FUND set WARTOSC=1000 where ID_SKL=1");
        pickGroup(QStringLiteral("Kapitał własny"));
        prompter.clear();
        QLineEdit* editor = editCell(0, 1);
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        commitCell(editor);
        if (c.stored) {
            EXPECT_TRUE(prompter.shown().empty()) << prompter.shown()[0].text.toStdString();
            EXPECT_EQ(storedValue(*this, 1), QString::fromLatin1(c.stored));
            EXPECT_EQ(cell(grid(), 0, 1), QString::fromUtf8(c.shown));
            EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money(c.stored) + money("250.5"));
        } else {
            ASSERT_EQ(prompter.shown().size(), 1u);
            EXPECT_EQ(prompter.shown()[0].kind, Kind::Warning);
            EXPECT_EQ(prompter.shown()[0].text,
                      refusedAmount(QString::fromLatin1(c.typed), QStringLiteral("Wartość (Dotacja)")));
            EXPECT_EQ(storedValue(*this, 1), "1000.00");
            EXPECT_EQ(cell(grid(), 0, 1), QStringLiteral("1\u00a0000,00"));
            EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("1250.5"));
        }
    }
}

// Typed into the source dialog's amount and saved with a click on "Zapisz": a Polish grouping is
// stored as meant; a text that is not one number is refused with a warning naming the field, and
// the dialog stays open, so nothing is stored with another amount.
TEST_F(CapitalUi, SourceAmountTypedWithGroupingIsStoredAndNoNumberIsRefused)
{
    testsupport::DefaultLocale polish("pl_PL");
    for (const TypedAmount& c : kTypedAmounts) {
        SCOPED_TRACE(c.typed);
        prompter.clear();
        bool openAfterSave = false;
        uitest::whenModal<ui::SourceDialog>([&](ui::SourceDialog* d) {
            auto* name = d->findChild<QLineEdit*>("e_nazwa_zrodla");
            auto* amount = d->findChild<ui::NumericEdit*>("e_kwota_zrodla");
            QApplication::setActiveWindow(d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(d));
            name->setFocus(Qt::MouseFocusReason);
            EXPECT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }));
            QTest::keyClicks(name, QStringLiteral("Gmina ") + QString::fromLatin1(c.typed));
            QTest::keyClick(name, Qt::Key_Tab);
            EXPECT_TRUE(amount->hasFocus());
            QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(amount, QString::fromLatin1(c.typed));
            QTest::mouseClick(d->findChild<QPushButton*>("bb_zapisz_zrodlo"), Qt::LeftButton);
            openAfterSave = d->isVisible();
            if (openAfterSave)
                QTest::mouseClick(d->findChild<QPushButton*>("bb_anuluj_zrodlo"), Qt::LeftButton);
        });
        QTest::mouseClick(window->button("bb_Dzrod"), Qt::LeftButton);

        const QString nazwa = QStringLiteral("Gmina ") + QString::fromLatin1(c.typed);
        const QString stored =
            text(QStringLiteral("select KWOTA || '' from DANE_KAP where ZRODLO=1 and NAZWA='%1'").arg(nazwa));
        if (c.stored) {
            EXPECT_FALSE(openAfterSave);
            EXPECT_TRUE(prompter.shown().empty()) << prompter.shown()[0].text.toStdString();
            EXPECT_EQ(stored, QString::fromLatin1(c.stored));
            const int last = window->sourcesGrid()->rowCount() - 1;
            EXPECT_EQ(cell(window->sourcesGrid(), last, 1), nazwa);
            EXPECT_EQ(cell(window->sourcesGrid(), last, 2), QString::fromUtf8(c.shown));
        } else {
            EXPECT_TRUE(openAfterSave) << "Zapisz after a refused amount leaves the dialog open";
            ASSERT_EQ(prompter.shown().size(), 1u);
            EXPECT_EQ(prompter.shown()[0].text, refusedAmount(QString::fromLatin1(c.typed), "Kwota źrodła"));
            EXPECT_EQ(stored, "<no row>");
        }
    }
    EXPECT_EQ(scalar("select count(*) from DANE_KAP where ZRODLO=1"), 4); // "Bank" and the three stored
}

// The add dialog's value: a Polish grouping is added as meant; a text that is not one number is
// refused, the dialog stays open and nothing is added.
TEST_F(CapitalUi, AddDialogValueTypedWithGroupingIsAddedAndNoNumberIsRefused)
{
    testsupport::DefaultLocale polish("pl_PL");
    pickGroup(QStringLiteral("Kapitał własny"));
    for (const char* typed : {"12a", "1.500,50"}) {
        SCOPED_TRACE(typed);
        prompter.clear();
        window->button("bb_dskl")->click();
        ui::AddComponentDialog* d = dialog();
        ASSERT_TRUE(d);
        QApplication::setActiveWindow(d);
        auto* skl = d->findChild<QComboBox*>("cb_skl");
        skl->setFocus(Qt::MouseFocusReason);
        while (skl->currentText() != QStringLiteral("Dotacja") && skl->currentIndex() < skl->count() - 1)
            QTest::keyClick(skl, Qt::Key_Down);
        emit skl->activated(skl->currentIndex());
        auto* kap = d->findChild<ui::NumericEdit*>("Jvw_kap");
        kap->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([kap] { return kap->hasFocus(); }));
        QTest::keyClicks(kap, QString::fromLatin1(typed));
        QTest::mouseClick(d->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        if (QString::fromLatin1(typed) == QLatin1String("12a")) {
            ASSERT_EQ(prompter.shown().size(), 1u);
            EXPECT_EQ(prompter.shown()[0].text, refusedAmount("12a", QStringLiteral("Wartość")));
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(scalar("select count(*) from KAPITAL_FUND"), 2);
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            EXPECT_EQ(prompter.shown().back().text, QStringLiteral("Składnik dodany pomyślnie"));
            EXPECT_EQ(storedValue(*this, 3), "1500.50");
            EXPECT_EQ(cell(grid(), 2, 1), QStringLiteral("1\u00a0500,50"));
        }
    }
}

// The detail cell keeps to its column's 100 characters: typing stops there, a paste of 110 is cut
// with a warning naming the cell, control characters are left out as the window's fields leave
// them out, and what is stored is what is shown, after "Zapisz zmiany" and after reading it back.
TEST_F(CapitalUi, GridDetailKeepsToItsColumnAndTakesNoControlCharacters)
{
    pickGroup(QStringLiteral("Kapitał własny"));
    QLineEdit* editor = editCell(1, 3);
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QString(105, QLatin1Char('t')));
    EXPECT_EQ(editor->text(), QString(100, QLatin1Char('t')));
    QApplication::processEvents();
    EXPECT_TRUE(prompter.shown().empty());

    editor->selectAll();
    QString pasted = QStringLiteral("Umowa\u0001 dotacji\u001F nr ");
    while (pasted.size() < 110)
        pasted += QStringLiteral("ż");
    ASSERT_EQ(pasted.size(), 110);
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QString expected = pasted;
    expected.remove(QChar(0x01)).remove(QChar(0x1F));
    expected.truncate(100);
    EXPECT_EQ(editor->text(), expected);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.shown().empty(); }));
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Pole \u201ESzczegóły (Inne)\u201D mieści najwyżej 100 znaków: "
                                                       "wklejono tylko początek tekstu (100 z 108 znaków), reszta "
                                                       "została obcięta."));
    commitCell(editor);
    EXPECT_EQ(cell(grid(), 1, 3), expected);
    EXPECT_EQ(text("select SZCZEGOLY from KAPITAL_FUND where ID_SKL=2"), expected);

    prompter.clear();
    QTest::mouseClick(window->button("bb_zapisw"), Qt::LeftButton);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Dane zaktualizowane"));
    EXPECT_EQ(text("select SZCZEGOLY from KAPITAL_FUND where ID_SKL=2"), expected);
    pickGroup(QStringLiteral("Kapitał własny"));
    EXPECT_EQ(cell(grid(), 1, 3), expected);
}

// A grid edit the database refuses (here a trigger of the fund's own) is not shown: the cell shows
// the stored value again, the error says why, and "Zapisz zmiany" then stores nothing of it.
TEST_F(CapitalUi, GridEditWhoseStoreFailsShowsTheStoredValueAgain)
{
    exec("create exception E_ODMOWA 'Zmiana zablokowana'");
    exec("create trigger KAPITAL_FUND_ODMOWA for KAPITAL_FUND before update as begin "
         "if (new.SZCZEGOLY = 'zablokowane' or new.WARTOSC = 666) then exception E_ODMOWA; end");
    pickGroup(QStringLiteral("Kapitał własny"));

    QLineEdit* detail = editCell(1, 3);
    ASSERT_TRUE(detail);
    QTest::keyClicks(detail, "zablokowane");
    commitCell(detail);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].kind, Kind::Error);
    EXPECT_TRUE(prompter.shown()[0].text.contains("Zmiana zablokowana")) << prompter.shown()[0].text.toStdString();
    EXPECT_EQ(cell(grid(), 1, 3), "opis");

    QLineEdit* value = editCell(0, 1);
    ASSERT_TRUE(value);
    QTest::keyClicks(value, "666");
    commitCell(value);
    ASSERT_EQ(prompter.shown().size(), 2u);
    EXPECT_EQ(prompter.shown()[1].kind, Kind::Error);
    EXPECT_EQ(cell(grid(), 0, 1), QStringLiteral("1\u00a0000,00"));
    EXPECT_EQ(window->numeric("JvValidateEdit7")->money(), money("1250.5"));

    // Another cell of the same row still stores its own edit, with the stored detail.
    value = editCell(1, 1);
    ASSERT_TRUE(value);
    QTest::keyClicks(value, "300");
    commitCell(value);
    EXPECT_EQ(text("select WARTOSC || '|' || SZCZEGOLY from KAPITAL_FUND where ID_SKL=2"), "300.00|opis");

    prompter.clear();
    QTest::mouseClick(window->button("bb_zapisw"), Qt::LeftButton);
    ASSERT_EQ(prompter.shown().size(), 1u);
    EXPECT_EQ(prompter.shown()[0].text, QStringLiteral("Dane zaktualizowane"));
    EXPECT_EQ(text("select WARTOSC || '|' || SZCZEGOLY from KAPITAL_FUND where ID_SKL=1"), "1000.00|");
    EXPECT_EQ(text("select WARTOSC || '|' || SZCZEGOLY from KAPITAL_FUND where ID_SKL=2"), "300.00|opis");
}

// Texts stored with characters the report file cannot hold (a control character, U+FFFE) open and
// save as they were, byte for byte; only what is typed is filtered, and an edit around them keeps
// them.
TEST_F(CapitalUi, SavingKeepsStoredTextsWithControlCharactersByteForByte)
{
    const QString nazwa = QStringLiteral("Fundusz\u0001 Pożyczkowy\u001F \u000BŁódź\uFFFE\u0002\u0003");
    const QString inne = QStringLiteral("Zasady\u0007 inne\u0008 \u0010niż\u0011 w regulaminie\u001F");
    run(QStringLiteral("update DANE_INST set NAZWA=:d0"), {nazwa});
    run(QStringLiteral("insert into ZASADY (ID_ZAS,ID_OK,FUN_NIE_ZYS,INNE) values (1,2,'Tak',:d0)"), {inne});
    const qint64 nazwaBytes = scalar("select octet_length(NAZWA) from DANE_INST");
    const qint64 inneBytes = scalar("select octet_length(INNE) from ZASADY");
    ASSERT_EQ(nazwaBytes, QByteArray(nazwa.toUtf8()).size());
    open("01", "2013", "12", "2013");
    EXPECT_EQ(window->widget<QLineEdit>("e_nazwa_inst")->text(), nazwa);
    EXPECT_EQ(window->widget<QLineEdit>("e_zinne")->text(), inne);

    prompter.clear();
    QTest::mouseClick(window->button("bb_zapisw"), Qt::LeftButton);
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_EQ(prompter.shown().back().text, QStringLiteral("Dane zaktualizowane"));
    EXPECT_EQ(scalar("select octet_length(NAZWA) from DANE_INST"), nazwaBytes);
    EXPECT_EQ(scalar("select octet_length(INNE) from ZASADY"), inneBytes);
    EXPECT_EQ(text("select NAZWA from DANE_INST"), nazwa);
    EXPECT_EQ(text("select INNE from ZASADY"), inne);

    // Typed after them: the stored characters stay, a pasted one does not come in.
    auto* name = window->widget<QLineEdit>("e_nazwa_inst");
    window->tabs()->setCurrentWidget(window->widget("Ts_dane_inst"));
    name->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(name, Qt::Key_End);
    QApplication::clipboard()->setText(QStringLiteral(" SA\u0001"));
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), nazwa + QStringLiteral(" SA"));
    QTest::mouseClick(window->button("bb_zapisw"), Qt::LeftButton);
    EXPECT_EQ(text("select NAZWA from DANE_INST"), nazwa + QStringLiteral(" SA"));
}

TEST_F(CapitalUi, DialogImagesForReview)
{
    // PNGs of the capital tab, the add dialog showing a list detail and the source dialog stay
    // in the build folder for a look by eye.
    const QString dir = QStringLiteral(TARVORS_BINARY_DIR "/");
    window->resize(1100, 760);
    window->tabs()->setCurrentWidget(window->widget("Ts_kap_poz"));
    pickGroup(QStringLiteral("Kapitał własny"));
    EXPECT_TRUE(window->grab().save(dir + "capital-tab.png"));

    window->button("bb_dskl")->click();
    auto* skl = dialog()->findChild<QComboBox*>("cb_skl");
    skl->setCurrentIndex(skl->findText(QStringLiteral("Pożyczka")));
    emit skl->activated(skl->currentIndex());
    EXPECT_TRUE(dialog()->grab().save(dir + "add-component-dialog.png"));

    bool saved = false;
    onNextModal([&](QWidget* w) {
        saved = w && w->grab().save(dir + "source-dialog.png");
        if (w)
            w->close();
    });
    window->onSourcesDoubleClicked(window->sourcesGrid()->model()->index(0, 1));
    EXPECT_TRUE(saved);
}

} // namespace
