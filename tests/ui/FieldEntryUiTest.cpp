// What the user entered or the program loaded stays as it is: a stored text is never cut by a
// field's length limit (the limit only holds back typing, and a paste is cut to what fits with a
// warning), a period list never completes what was typed, and a typed amount is read as a Polish
// bookkeeper writes it, or refused when the entry ends (not one number, or one its database column
// cannot hold) with a warning naming the field, the field's previous value kept and the focus
// left in it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <tuple>

#include "core/Catalogue.h"
#include "core/Formats.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "ui/SourceDialog.h"
#include "support/DefaultLocale.h"
#include "UiTestSupport.h"

namespace {

using ui::NumericEdit;

// Save all stands in for the database: it keeps the sheet it was given.
class SavingWindow : public ui::MainWindow {
public:
    using ui::MainWindow::MainWindow;
    void saveAll() override { saved.push_back(shown().sheet); }
    std::vector<core::PeriodSheet> saved;
};

const QChar kNbsp(0x00A0);

QString grouped(const char* digits)
{
    return QString::fromLatin1(digits).replace(QLatin1Char(' '), kNbsp);
}

// The warnings, as the user reads them: the field called by its label.
QString quotedLabel(const QString& label)
{
    return QStringLiteral("\u201E") + label + QStringLiteral("\u201D");
}
QString tooBig(const char* field, const QString& limit)
{
    return QStringLiteral("Liczba w polu ") + quotedLabel(core::fieldLabel(QString::fromLatin1(field)))
           + QStringLiteral(" jest za duża. Największa dopuszczalna wartość to ") + limit
           + QStringLiteral(".\rPrzywrócono poprzednią wartość.");
}
QString tooSmall(const char* field, const QString& limit)
{
    return QStringLiteral("Liczba w polu ") + quotedLabel(core::fieldLabel(QString::fromLatin1(field)))
           + QStringLiteral(" jest za mała. Najmniejsza dopuszczalna wartość to ") + limit
           + QStringLiteral(".\rPrzywrócono poprzednią wartość.");
}
QString notAmount(const QString& label, const QString& typed)
{
    const QChar point = core::localeDecimalSeparator();
    return QStringLiteral("Tekst ") + quotedLabel(typed) + QStringLiteral(" w polu ") + quotedLabel(label)
           + QStringLiteral(" nie jest jedną liczbą. Kwotę wpisz cyframi, na przykład 1500") + point
           + QStringLiteral("50 albo 1\u00a0500") + point + QStringLiteral("50.\rPrzywrócono poprzednią wartość.");
}
QString notCount(const QString& label, const QString& typed)
{
    return QStringLiteral("Tekst ") + quotedLabel(typed) + QStringLiteral(" w polu ") + quotedLabel(label)
           + QStringLiteral(" nie jest liczbą całkowitą. Wpisz samą liczbę, na przykład 1500 albo 1\u00a0500."
                            "\rPrzywrócono poprzednią wartość.");
}
QString decimalLimit(const char* sign)
{
    return QString::fromLatin1(sign) + grouped("9 999 999 999 999") + core::localeDecimalSeparator() + "99";
}

class FieldEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<SavingWindow>(session, &prompter);
        window->setConnectionStep({});
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->enterEditMode();
    }

    // The line edit the user types into: the field itself, or the edit of a list.
    QLineEdit* lineOf(const QString& name)
    {
        QWidget* w = window->widget(name);
        if (auto* list = qobject_cast<QComboBox*>(w))
            return list->lineEdit();
        return qobject_cast<QLineEdit*>(w);
    }
    void focus(QWidget* w)
    {
        for (int i = 0; i < window->tabs()->count(); ++i)
            if (window->tabs()->widget(i)->isAncestorOf(w))
                window->tabs()->setCurrentIndex(i);
        w->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
    }
    // Key by key with the character as its text: Polish letters have no key code of their own.
    static void type(QWidget* w, const QString& text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    // Replaces what the field holds by `text` as a user would.
    void retype(QLineEdit* e, const QString& text)
    {
        focus(e);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_Delete);
        type(e, text);
    }
    // "Zapisz zmiany" stands on the first tab: the user brings it forward, then clicks.
    void clickSave()
    {
        QTabBar* bar = window->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        QTest::mouseClick(window->button("bb_zapisw"), Qt::LeftButton);
    }

    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<SavingWindow> window;
};

// ---------------------------------------------------------------------------------------------
// Stored texts

// Texts of a real fund that are longer than the field's typing limit; other text fields get a
// made-up text 20 characters over theirs.
const std::map<QString, QString>& longTexts()
{
    static const std::map<QString, QString> texts = {
        {"e_mail_inst", QStringLiteral("sekretariat.funduszu.pozyczkowego@frp-k.pl")},
        {"e_adres_inst", QStringLiteral("ul. Marszałka Józefa Piłsudskiego 142/15, lok. użytkowy 3")},
        {"e_zinne", QStringLiteral("Pożyczki tylko dla przedsiębiorców z powiatu kieleckiego i koneckiego, "
                                   "po pozytywnej opinii komitetu.")},
        {"cb_forma_inst", QStringLiteral("Spółka z ograniczoną odpowiedzialnością")},
        {"cb_fundusz", QStringLiteral("Tak, z zastrzeżeniami")},
        {"cb_wym_tech", QStringLiteral("Nie dotyczy")},
        {"cb_et_zaw", QStringLiteral("Nie dotyczy")},
    };
    return texts;
}

QString longTextFor(const core::FieldInfo& f)
{
    const auto it = longTexts().find(f.name);
    if (it != longTexts().end())
        return it->second;
    QString t;
    while (t.size() < f.maxLength + 20)
        t += QStringLiteral("Żółć gęś ");
    return t.left(f.maxLength + 20);
}

TEST_F(FieldEntry, EveryStoredTextIsShownAndSavedWhole)
{
    std::vector<const core::FieldInfo*> textFields;
    for (const core::FieldInfo& f : core::fields())
        if (f.kind == core::FieldKind::Text)
            textFields.push_back(&f);
    EXPECT_EQ(longTexts().at("e_mail_inst").size(), 42);
    EXPECT_EQ(longTexts().at("e_adres_inst").size(), 57);
    EXPECT_EQ(longTexts().at("e_zinne").size(), 101);

    for (const core::FieldInfo* f : textFields) {
        const QString text = longTextFor(*f);
        ASSERT_GT(text.size(), f->maxLength) << f->name.toStdString();
        window->shown().sheet.setText(f->name, text);
    }
    window->sheetToWidgets();
    for (const core::FieldInfo* f : textFields)
        EXPECT_EQ(lineOf(f->name)->text(), longTextFor(*f)) << f->name.toStdString();

    clickSave();
    ASSERT_EQ(window->saved.size(), 1u);
    for (const core::FieldInfo* f : textFields)
        EXPECT_EQ(window->saved[0].text(f->name), longTextFor(*f)) << f->name.toStdString();
}

TEST_F(FieldEntry, NotApplicableChosenFromARequirementListIsKeptWhole)
{
    for (const char* name : {"cb_wym_tech", "cb_wym_eko", "cb_wym_usl", "cb_et_zaw"}) {
        SCOPED_TRACE(name);
        QComboBox* list = window->combo(name);
        focus(list);
        // From no choice: the empty item, "Tak", "Nie", "Nie dotyczy".
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(list->currentText(), QStringLiteral("Nie dotyczy"));
        EXPECT_EQ(window->shown().sheet.text(QString::fromLatin1(name)), QStringLiteral("Nie dotyczy"));
    }
    clickSave();
    ASSERT_EQ(window->saved.size(), 1u);
    EXPECT_EQ(window->saved[0].text("cb_wym_usl"), QStringLiteral("Nie dotyczy"));
}

// An e-mail loaded longer than the field's 30 characters: nothing typed may lengthen it, every
// deletion works, and an undone deletion does not open the way for typing.
TEST_F(FieldEntry, TypingIntoAnOverlongTextCannotLengthenItButDeletingWorks)
{
    const QString stored = longTexts().at("e_mail_inst");
    window->shown().sheet.setText("e_mail_inst", stored);
    window->sheetToWidgets();
    QLineEdit* mail = lineOf("e_mail_inst");
    focus(mail);

    QTest::keyClick(mail, Qt::Key_End);
    type(mail, "x");
    EXPECT_EQ(mail->text(), stored);
    QTest::keyClick(mail, Qt::Key_Home);
    type(mail, "x");
    EXPECT_EQ(mail->text(), stored);

    QTest::keyClick(mail, Qt::Key_End);
    QTest::keyClick(mail, Qt::Key_Backspace);
    EXPECT_EQ(mail->text(), stored.chopped(1));
    type(mail, "d");
    EXPECT_EQ(mail->text(), stored.chopped(1)) << "still over the limit: a character in is refused";

    QTest::keyClick(mail, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(mail->text(), stored) << "undo brings the deleted character back";
    type(mail, "x");
    EXPECT_EQ(mail->text(), stored);
    EXPECT_EQ(window->shown().sheet.text("e_mail_inst"), stored);

    // Replacing the whole text by a shorter one, then typing up to the limit.
    QTest::keyClick(mail, Qt::Key_A, Qt::ControlModifier);
    type(mail, "biuro@frp.pl");
    EXPECT_EQ(mail->text(), "biuro@frp.pl");
    type(mail, QString(25, 'x'));
    EXPECT_EQ(mail->text().size(), 30);
    EXPECT_EQ(window->shown().sheet.text("e_mail_inst"), mail->text());
}

// The limit holds back typing and pasting in an empty field too: a paste that does not fit is cut
// to what fits, and a warning naming the field says that the rest was left out.
TEST_F(FieldEntry, TypingStopsAtTheLimitAndAPasteIsCutToWhatFitsWithAWarning)
{
    QLineEdit* krs = lineOf("e_krs_inst");
    retype(krs, QString(35, '7'));
    EXPECT_EQ(krs->text(), QString(30, '7'));
    QApplication::processEvents();
    EXPECT_TRUE(prompter.boxes().empty()) << "typing at the limit is just held back";

    QTest::keyClick(krs, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(krs, Qt::Key_Delete);
    const QString pasted = QStringLiteral("0000123456 Sąd Rejonowy w Kielcach, wydział XI"); // 46
    QApplication::clipboard()->setText(pasted);
    QTest::keyClick(krs, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(krs->text(), pasted.left(30));
    EXPECT_EQ(window->shown().sheet.text("e_krs_inst"), pasted.left(30));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.boxes().empty(); }));
    EXPECT_EQ(prompter.boxes(),
              (std::vector<uitest::Box>{{"warning",
                                         QStringLiteral("Pole \u201EKRS\u201D mieści najwyżej 30 znaków: wklejono "
                                                        "tylko początek tekstu (30 z 46 znaków), reszta została "
                                                        "obcięta."),
                                         "Uwaga !"}}));
    EXPECT_TRUE(krs->hasFocus());

    // In the middle of a text, the paste is cut at its end and what followed stays.
    prompter.clear();
    retype(krs, QStringLiteral("0000123456 KRS"));
    krs->setCursorPosition(10);
    QApplication::clipboard()->setText(QStringLiteral(" Sąd Rejonowy w Kielcach"));
    QTest::keyClick(krs, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(krs->text(), QStringLiteral("0000123456 Sąd Rejonowy w  KRS"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.boxes().empty(); }));
    EXPECT_TRUE(prompter.boxes()[0].text.contains(QStringLiteral("(16 z 24 znaków)")))
        << prompter.boxes()[0].text.toStdString();

    // A full field takes nothing, and says so.
    prompter.clear();
    QTest::keyClick(krs, Qt::Key_End);
    QApplication::clipboard()->setText(QStringLiteral("XI"));
    QTest::keyClick(krs, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(krs->text(), QStringLiteral("0000123456 Sąd Rejonowy w  KRS"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompter.boxes().empty(); }));
    EXPECT_EQ(prompter.boxes()[0].text,
              QStringLiteral("Pole \u201EKRS\u201D mieści najwyżej 30 znaków i jest już pełne: nie wklejono nic z 2 "
                             "znaków."));
}

TEST_F(FieldEntry, SourceNameOfTheColumnsLengthIsShownWholeAndCannotGrow)
{
    const QString name = QString(99, QLatin1Char('n')) + QStringLiteral("ż");
    ui::SourceDialog dialog(name, core::Money::fromInt(5), window.get());
    dialog.show();
    auto* edit = dialog.findChild<QLineEdit*>("e_nazwa_zrodla");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), name);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    type(edit, "x");
    EXPECT_EQ(dialog.name(), name);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(dialog.name(), name.chopped(1));
    dialog.close();
}

// ---------------------------------------------------------------------------------------------
// Period lists

struct PeriodCase {
    const char* list;
    const char* typed;
};

void PrintTo(const PeriodCase& c, std::ostream* os)
{
    *os << c.list << " <- \"" << c.typed << '"';
}

class PeriodListTyping : public FieldEntry, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(PeriodListTyping, KeepsTheTypedTextAsTyped)
{
    QComboBox* list = window->combo(GetParam().list);
    focus(list);
    QTest::keyClicks(list->lineEdit(), GetParam().typed);
    QTest::keyClick(list->lineEdit(), Qt::Key_Tab);
    EXPECT_FALSE(list->hasFocus());
    EXPECT_EQ(list->currentText(), GetParam().typed);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, PeriodListTyping, ::testing::Values(
    PeriodCase{"cb_odmc", "1"},
    PeriodCase{"cb_domc", "1"},
    PeriodCase{"cb_domc", "0"},
    PeriodCase{"cb_odrok", "201"},
    PeriodCase{"cb_dorok", "201"},
    PeriodCase{"cb_dorok", "19"}));
// clang-format on

TEST_F(FieldEntry, PeriodListItemsCanStillBeChosen)
{
    QComboBox* month = window->combo("cb_odmc");
    focus(month);
    QTest::keyClick(month, Qt::Key_Down);
    QTest::keyClick(month, Qt::Key_Down);
    EXPECT_EQ(month->currentText(), "02");

    QComboBox* year = window->combo("cb_dorok");
    focus(year);
    QTest::keyClicks(year->lineEdit(), "2013");
    QTest::keyClick(year->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(year->currentText(), "2013");
    EXPECT_EQ(year->currentIndex(), year->findText("2013")) << "a typed item is that item";
}

// ---------------------------------------------------------------------------------------------
// Numbers and their columns

struct RangeCase {
    const char* field;
    const char* typed;
    QString warning; // empty: the number fits
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.field << " <- " << c.typed;
}

class NumberRange : public FieldEntry, public ::testing::WithParamInterface<RangeCase> {};

// A previous value loaded as the program does; the typed number either replaces it or is refused
// with the warning when the field is left, and the previous value stays, on screen and in the
// sheet, with the focus in the field for a new entry.
TEST_P(NumberRange, TypedNumberFitsItsColumnOrIsRefusedOnLeaving)
{
    const RangeCase c = GetParam();
    auto* edit = window->numeric(c.field);
    ASSERT_TRUE(edit);
    const bool whole = edit->kind() == NumericEdit::Kind::Whole;
    if (whole)
        window->shown().sheet.setCount(QString::fromLatin1(c.field), 5);
    else
        window->shown().sheet.setValue(QString::fromLatin1(c.field), core::Money::parse("12.5"));
    window->sheetToWidgets();
    const QString before = edit->text();

    const QString typed = QString::fromLatin1(c.typed).replace('.', core::localeDecimalSeparator());
    retype(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->hasFocus(), !c.warning.isEmpty()) << "a refused number keeps the focus, one taken lets it go";

    const std::optional<core::Money> typedValue = core::Money::parse(QString::fromLatin1(c.typed));
    const std::optional<core::Money> held = whole ? std::optional<core::Money>(core::Money::fromInt(
                                                window->shown().sheet.count(QString::fromLatin1(c.field)).value_or(-1)))
                                                  : window->shown().sheet.value(QString::fromLatin1(c.field));
    if (c.warning.isEmpty()) {
        EXPECT_TRUE(prompter.boxes().empty()) << prompter.texts().join(" | ").toStdString();
        EXPECT_EQ(held, typedValue);
        return;
    }
    ASSERT_EQ(prompter.boxes().size(), 1u);
    EXPECT_EQ(prompter.boxes()[0], (uitest::Box{"warning", c.warning, "Błąd!"}));
    EXPECT_EQ(edit->text(), before);
    EXPECT_EQ(held, whole ? core::Money::fromInt(5) : core::Money::parse("12.5"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, NumberRange, ::testing::Values(
    RangeCase{"Jvl_mik", "2147483647", {}},
    RangeCase{"Jvl_mik", "-2147483648", {}},
    RangeCase{"Jvl_mik", "2147483648", tooBig("Jvl_mik", grouped("2 147 483 647"))},
    RangeCase{"Jvl_mik", "99999999999", tooBig("Jvl_mik", grouped("2 147 483 647"))},
    RangeCase{"Jvl_mik", "-2147483649", tooSmall("Jvl_mik", grouped("-2 147 483 648"))},
    RangeCase{"l_han", "123456789012345678901234567890", tooBig("l_han", grouped("2 147 483 647"))},
    RangeCase{"Okres_spl", "3000000000", tooBig("Okres_spl", grouped("2 147 483 647"))},
    RangeCase{"Jvl_poz_akt", "99999999999", tooBig("Jvl_poz_akt", grouped("2 147 483 647"))},
    RangeCase{"Jvw_mik", "9999999999999.99", {}},
    RangeCase{"Jvw_mik", "-9999999999999.99", {}},
    RangeCase{"Jvw_mik", "10000000000000", tooBig("Jvw_mik", decimalLimit(""))},
    RangeCase{"Jvw_mik", "9999999999999.995", tooBig("Jvw_mik", decimalLimit(""))},
    RangeCase{"w_han", "-10000000000000", tooSmall("w_han", decimalLimit("-"))},
    RangeCase{"w_han", "123456789012345678", tooBig("w_han", decimalLimit(""))},
    RangeCase{"jv_max", "10000000000000", tooBig("jv_max", decimalLimit(""))},
    RangeCase{"jv_min_opr", "10000000000000", tooBig("jv_min_opr", decimalLimit(""))},
    RangeCase{"Jvw_wspol_strat", "10000000000000", tooBig("Jvw_wspol_strat", decimalLimit(""))},
    RangeCase{"Prz_kw", "-10000000000000", tooSmall("Prz_kw", decimalLimit("-"))}));
// clang-format on

// ---------------------------------------------------------------------------------------------
// Typed amounts and counts

struct TypedCase {
    const char* field; // a member of the first block ("Według typu przedsiębiorstwa")
    const char* typed; // key by key, replacing what the field showed
    const char* shown; // after the field is left
    const char* sum; // the block's sum after the field is left
    const char* stored; // what Ctrl+S saves
    bool refused;
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.field << " <- \"" << c.typed << '"';
}

class TypedFigure : public FieldEntry, public ::testing::WithParamInterface<TypedCase> {};

// "Jvw_mik" shows 47735,06 and the block's value sum 542735,08 (counts: 5 and 7). A Polish
// grouping is read as the bookkeeper meant it; a text that is not one number is refused with a
// warning that names the field, the figure before stays (shown, summed and saved), and the focus
// stays in the field. Nothing becomes 0.
TEST_P(TypedFigure, IsReadAsMeantOrRefusedWithTheFieldNamed)
{
    const TypedCase c = GetParam();
    testsupport::DefaultLocale polish("pl_PL");
    core::PeriodSheet& sheet = window->shown().sheet;
    sheet.setValue("Jvw_mik", core::Money::parse("47735.06"));
    sheet.setValue("Jvw_mal", core::Money::parse("495000.02"));
    sheet.setCount("Jvl_mik", 5);
    sheet.setCount("Jvl_mal", 2);
    core::recomputeAllSums(sheet);
    window->sheetToWidgets();
    const QString field = QString::fromLatin1(c.field);
    const bool count = core::findField(field)->kind == core::FieldKind::Count;
    const QString sumField = count ? QStringLiteral("Jvl_r") : QStringLiteral("Jvw_r");
    ASSERT_EQ(window->numeric(sumField)->text(), count ? "7" : "542735,08");

    NumericEdit* edit = window->numeric(field);
    focus(edit);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    QTest::keyClick(edit, Qt::Key_Tab);

    EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(window->numeric(sumField)->text(), QString::fromLatin1(c.sum));
    if (c.refused) {
        const QString label = core::fieldLabel(field);
        const QString typed = QString::fromLatin1(c.typed);
        EXPECT_EQ(
            prompter.boxes(),
            (std::vector<uitest::Box>{{"warning", count ? notCount(label, typed) : notAmount(label, typed), "Błąd!"}}));
        EXPECT_TRUE(edit->hasFocus()) << "the field keeps the focus for a new entry";
    } else {
        EXPECT_TRUE(prompter.boxes().empty()) << prompter.texts().join(" | ").toStdString();
        EXPECT_FALSE(edit->hasFocus());
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(window->saved.size(), 1u);
    const core::Money stored = *core::Money::parse(QString::fromLatin1(c.stored));
    if (count)
        EXPECT_EQ(window->saved[0].count(field), stored.raw() / core::Money::Scale);
    else
        EXPECT_EQ(window->saved[0].value(field), stored);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, TypedFigure, ::testing::Values(
    TypedCase{"Jvw_mik", "1.500,50", "1500,50", "496500,52", "1500.50", false},
    TypedCase{"Jvw_mik", "1 500,50", "1500,50", "496500,52", "1500.50", false},
    TypedCase{"Jvw_mik", "1500.5", "1500,50", "496500,52", "1500.50", false},
    TypedCase{"Jvw_mik", "1.500", "1500,00", "496500,02", "1500", false},
    TypedCase{"Jvw_mik", "1,234.56", "47735,06", "542735,08", "47735.06", true},
    TypedCase{"Jvw_mik", "12a", "47735,06", "542735,08", "47735.06", true},
    TypedCase{"Jvw_mik", "1.2.3,4", "47735,06", "542735,08", "47735.06", true},
    TypedCase{"Jvw_mal", "-", "495000,02", "542735,08", "495000.02", true},
    TypedCase{"Jvl_mik", "1.500", "1500", "1502", "1500", false},
    TypedCase{"Jvl_mik", "1 500", "1500", "1502", "1500", false},
    TypedCase{"Jvl_mik", "12a", "5", "7", "5", true},
    TypedCase{"Jvl_mik", "1,5", "5", "7", "5", true}));
// clang-format on

// A currency field shows the amount grouped; a ratio never takes a dot as grouping.
TEST_F(FieldEntry, TypedAmountInACurrencyFieldAndARateInARatioField)
{
    testsupport::DefaultLocale polish("pl_PL");
    for (const auto& [field, typed, shown, held] :
         {std::tuple{"jv_max", "2.000,00", "2\u00a0000,00", "2000"},
          std::tuple{"jv_max", "1 500,5", "1\u00a0500,50", "1500.5"},
          std::tuple{"jv_min_opr", "3.125", "3,12 %", "3.12"}, std::tuple{"jv_min_opr", "12,5", "12,50 %", "12.5"}}) {
        SCOPED_TRACE(typed);
        NumericEdit* edit = window->numeric(QString::fromLatin1(field));
        retype(edit, QString::fromLatin1(typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(edit->text(), QString::fromUtf8(shown));
        EXPECT_EQ(window->shown().sheet.value(QString::fromLatin1(field)),
                  core::Money::parse(QString::fromLatin1(held)));
    }
    EXPECT_TRUE(prompter.boxes().empty()) << prompter.texts().join(" | ").toStdString();
}

TEST_F(FieldEntry, EnterRefusesANumberTooBigAndTheFieldTakesTheNextEntry)
{
    window->shown().sheet.setCount("Jvl_pw", 7);
    window->sheetToWidgets();
    auto* pw = window->numeric("Jvl_pw");
    retype(pw, "99999999999");
    QTest::keyClick(pw, Qt::Key_Return);
    ASSERT_EQ(prompter.texts(), QStringList{tooBig("Jvl_pw", grouped("2 147 483 647"))});
    EXPECT_EQ(pw->text(), "7");
    EXPECT_TRUE(pw->hasFocus()) << "Enter keeps the field for a new entry";

    type(pw, "12");
    QTest::keyClick(pw, Qt::Key_Tab);
    EXPECT_EQ(window->shown().sheet.count("Jvl_pw"), 712);
    EXPECT_EQ(prompter.boxes().size(), 1u);
}

// "Zapisz zmiany" takes the focus from the field: the warning comes first and the previous
// value is what gets saved; the running sum counts it too.
TEST_F(FieldEntry, SavingRightAfterANumberTooBigSavesThePreviousValue)
{
    window->shown().sheet.setCount("Jvl_mik", 5);
    window->shown().sheet.setCount("Jvl_mal", 1);
    window->sheetToWidgets();
    retype(window->numeric("Jvl_mik"), "99999999999");
    clickSave();
    EXPECT_EQ(prompter.texts(), QStringList{tooBig("Jvl_mik", grouped("2 147 483 647"))});
    ASSERT_EQ(window->saved.size(), 1u);
    EXPECT_EQ(window->saved[0].count("Jvl_mik"), 5);
    EXPECT_EQ(window->numeric("Jvl_r")->count(), 6);
}

// A save from the menu leaves the focus in the field: the entry is ended there.
TEST_F(FieldEntry, SavingFromTheMenuWhileStillTypingRefusesTheNumberFirst)
{
    window->shown().sheet.setCount("Okres_spl", 24);
    window->sheetToWidgets();
    window->shown().period.loaded = true;
    auto* okres = window->numeric("Okres_spl");
    retype(okres, "99999999999");
    EXPECT_EQ(okres->count(), 24) << "while typed, a number that does not fit is not held";

    prompter.answer({true, false}); // save: yes; leave: no
    QAction* closing = nullptr;
    for (QAction* a : window->menuBar()->actions().front()->menu()->actions())
        if (a->objectName() == QStringLiteral("Zamknicieprogramu1"))
            closing = a;
    ASSERT_TRUE(closing);
    closing->trigger();
    ASSERT_EQ(window->saved.size(), 1u);
    EXPECT_EQ(window->saved[0].count("Okres_spl"), 24);
    EXPECT_EQ(okres->text(), "24");
    EXPECT_TRUE(prompter.texts().contains(tooBig("Okres_spl", grouped("2 147 483 647"))));
}

// The window's own boxes: a real warning box naming the field, and the focus back in the field
// afterwards.
TEST(FieldEntryBox, NumberTooBigShowsAWarningBox)
{
    data::Session session;
    ui::MainWindow window(session);
    window.setConnectionStep({});
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.tabs()->setCurrentWidget(window.widget("Ts_dane"));
    auto* mik = window.numeric("Jvl_mik");
    mik->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([mik] { return mik->hasFocus(); }));
    QTest::keyClicks(mik, "99999999999");

    uitest::BoxAnswerer answerer(QMessageBox::Ok);
    QTest::keyClick(mik, Qt::Key_Tab);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.answered == 1; }));
    EXPECT_EQ(answerer.seen.icon, QMessageBox::Warning);
    EXPECT_EQ(answerer.seen.caption, "Błąd!");
    EXPECT_EQ(answerer.seen.text, tooBig("Jvl_mik", grouped("2 147 483 647")).replace('\r', '\n'));
    EXPECT_EQ(mik->text(), "");
    // The field is the window's focus field once the box is gone, not the one the Tab went to.
    EXPECT_EQ(window.focusWidget(), mik);
    QApplication::setActiveWindow(&window);
    EXPECT_TRUE(QTest::qWaitFor([mik] { return mik->hasFocus(); })) << "the field keeps the focus for a new entry";
}

TEST_F(FieldEntry, SourceAmountTooBigIsRefusedAndTheDialogStaysOpen)
{
    ui::SourceDialog dialog(QStringLiteral("Bank"), core::Money::fromInt(5), window.get());
    dialog.setPrompter(&prompter);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* amount = dialog.findChild<NumericEdit*>("e_kwota_zrodla");
    amount->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([amount] { return amount->hasFocus(); }));
    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, "10000000000000");
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("Liczba w polu \u201EKwota źrodła\u201D jest za duża. Największa dopuszczalna "
                                         "wartość to ")
                          + decimalLimit("") + QStringLiteral(".\rPrzywrócono poprzednią wartość.")});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.amount(), core::Money::fromInt(5));

    QTest::keyClick(amount, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(amount, "750");
    QTest::keyClick(amount, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.amount(), core::Money::fromInt(750));
}

} // namespace
