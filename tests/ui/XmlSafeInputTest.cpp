// Text fields refuse the characters that the report file cannot hold, whichever way the user puts
// them in: pasted, sent by an input method, or typed around; the rest of the text comes in and the
// sheet holds what the field shows.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/Catalogue.h"
#include "ui/AddComponentDialog.h"
#include "ui/MainWindow.h"
#include "ui/SourceDialog.h"
#include "ui/XmlSafeInput.h"
#include "UiTestSupport.h"

namespace {

QString chars(const char* before, std::initializer_list<char16_t> units, const char* after)
{
    QString s = QString::fromUtf8(before);
    for (char16_t u : units)
        s += QChar(u);
    return s + QString::fromUtf8(after);
}

void focus(QWidget* w)
{
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->hasFocus(); }));
}

// Ctrl+V with the text on the clipboard, at the cursor.
void paste(QLineEdit* edit, const QString& text)
{
    QApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}

void commitFromInputMethod(QLineEdit* edit, const QString& text)
{
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

class XmlSafeInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setConnectionStep({});
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QLineEdit* textField(const QString& name)
    {
        auto* edit = window->findChild<QLineEdit*>(name);
        EXPECT_TRUE(edit) << name.toStdString();
        return edit;
    }

    // A field can take the focus only on the tab that is shown.
    void showTabOf(QWidget* w)
    {
        auto* tabs = window->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i)->isAncestorOf(w))
                tabs->setCurrentIndex(i);
        }
    }

    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<ui::MainWindow> window;
};

// Every plain text field of the window, on every tab.
TEST_F(XmlSafeInput, EveryTextFieldOfTheWindowRefusesThemWhenPasted)
{
    int fields = 0;
    for (const core::FieldInfo& f : core::fields()) {
        if (f.kind != core::FieldKind::Text || !f.items.isEmpty())
            continue;
        SCOPED_TRACE(f.name.toStdString());
        QLineEdit* edit = textField(f.name);
        ASSERT_TRUE(edit);
        showTabOf(edit);
        focus(edit);
        edit->clear();
        paste(edit, chars("A", {0x01, 0x0B, 0xFFFF}, "B"));
        EXPECT_EQ(edit->text(), "AB");
        EXPECT_EQ(window->shown().sheet.text(f.name), "AB");
        edit->clear(); // the tax number check would keep the focus on a wrong number
        ++fields;
    }
    EXPECT_GE(fields, 10);
}

TEST_F(XmlSafeInput, PastedTextKeepsItsAllowedCharactersAndTheCursorFollowsThem)
{
    struct Case {
        const char* name;
        QString pasted;
        QString result; // pasted between "Fundacja" and " Łódź"
    };
    const std::vector<Case> cases{
        {"controls", chars("\t", {0x00, 0x1F}, "Rozwoju"), QStringLiteral("Fundacja\tRozwoju Łódź")},
        {"nonCharacters", chars("", {0xFFFE}, "X"), QStringLiteral("FundacjaX Łódź")},
        {"loneSurrogate", chars("Y", {0xDC00}, ""), QStringLiteral("FundacjaY Łódź")},
        {"surrogatePairStays", chars("", {0xD83D, 0xDE00}, ""), chars("Fundacja", {0xD83D, 0xDE00}, " Łódź")},
        {"onlyForbidden", chars("", {0x07, 0x08}, ""), QStringLiteral("Fundacja Łódź")},
    };
    QLineEdit* edit = textField(QStringLiteral("e_nazwa_inst"));
    ASSERT_TRUE(edit);
    showTabOf(edit);
    focus(edit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit->setText(QStringLiteral("Fundacja Łódź"));
        edit->setCursorPosition(8);
        paste(edit, c.pasted);
        EXPECT_EQ(edit->text(), c.result);
        EXPECT_EQ(window->shown().sheet.text("e_nazwa_inst"), c.result);
        // Typing goes on right after what was pasted.
        QTest::keyClicks(edit, QStringLiteral("!"));
        EXPECT_EQ(edit->text(), QString(c.result).insert(c.result.size() - 5, QLatin1Char('!')));
    }
}

TEST_F(XmlSafeInput, InputMethodTextAndTypingAroundIt)
{
    QLineEdit* edit = textField(QStringLiteral("e_zinne"));
    ASSERT_TRUE(edit);
    showTabOf(edit);
    focus(edit);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("Inne"));
    commitFromInputMethod(edit, chars(" ", {0x0C}, "zasady"));
    QTest::keyClicks(edit, QStringLiteral(" 1"));
    EXPECT_EQ(edit->text(), QStringLiteral("Inne zasady 1"));
    EXPECT_EQ(window->shown().sheet.text("e_zinne"), QStringLiteral("Inne zasady 1"));
}

// A field's own rule (here a length of at most 8) still holds, and judges the text without them.
TEST(XmlSafeInputRules, TheFieldsOwnValidatorJudgesWhatIsLeft)
{
    QLineEdit edit;
    edit.setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,8}")), &edit));
    ui::refuseXmlForbiddenCharacters(&edit);
    ui::refuseXmlForbiddenCharacters(&edit); // a second call adds nothing
    edit.show();
    QApplication::setActiveWindow(&edit);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    focus(&edit);

    paste(&edit, chars("Bank", {0x01, 0x02}, "PKO"));
    EXPECT_EQ(edit.text(), QStringLiteral("BankPKO"));
    paste(&edit, QStringLiteral("SA")); // nine characters: refused by the field's own rule
    EXPECT_EQ(edit.text(), QStringLiteral("BankPKO"));
    paste(&edit, chars("", {0x0B}, "!"));
    EXPECT_EQ(edit.text(), QStringLiteral("BankPKO!"));
}

TEST(XmlSafeInputDialogs, SourceAndComponentDialogsRefuseThemToo)
{
    data::Session session;
    uitest::ScriptedPrompter prompter;
    ui::SourceDialog source(QStringLiteral("Bank"), core::Money());
    core::ShownPeriod shown;
    ui::AddComponentDialog component(session, shown, prompter);
    for (QDialog* dialog : {static_cast<QDialog*>(&source), static_cast<QDialog*>(&component)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        auto* edit = dialog->findChild<QLineEdit*>(dialog == &source ? "e_nazwa_zrodla" : "e_uw");
        ASSERT_TRUE(edit);
        edit->show();
        focus(edit);
        edit->setText(QStringLiteral("Bank"));
        edit->end(false);
        paste(edit, chars(" ", {0x1B}, "Gospodarstwa"));
        commitFromInputMethod(edit, chars("", {0xFFFF}, " Krajowego"));
        EXPECT_EQ(edit->text(), QStringLiteral("Bank Gospodarstwa Krajowego"));
        dialog->hide();
    }
    EXPECT_EQ(source.name(), QStringLiteral("Bank Gospodarstwa Krajowego"));
}

} // namespace
