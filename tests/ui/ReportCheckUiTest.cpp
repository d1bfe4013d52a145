// "Zapisz do pliku" checks the period first: what the check finds is listed in a dialog, the user
// writes the file anyway or goes back; a clean period is written at once.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "check/CheckedPeriod.h"
#include "fixtures/LoanDb.h"
#include "ui/FindingsDialog.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"

namespace {

class ReportCheckUi : public ::testing::Test, public testsupport::CheckedPeriodDb {
protected:
    void SetUp() override
    {
        session.db.attachTarvo(loan.params());
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setConnectionStep({});
        window->show();
        window->setButtonEnabled("bb_edycja", true);
        window->combo("cb_odmc")->setCurrentText("01");
        window->combo("cb_odrok")->setCurrentText("2013");
        window->combo("cb_domc")->setCurrentText("12");
        window->combo("cb_dorok")->setCurrentText("2013");
        window->button("bb_edycja")->click();
        prompter.clear();
        QFile::remove(xmlPath());
    }
    void TearDown() override
    {
        window.reset();
        session.db.tarvo.detach();
    }

    QString xmlPath() const { return session.folders.exportDir + "/plik.xml"; }

    // Clicks "Zapisz do pliku"; `onDialog` gets the check's dialog when one opens (and must close
    // it). Returns whether a dialog opened.
    bool clickZapis(std::function<void(ui::FindingsDialog*)> onDialog)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<ui::FindingsDialog*>(QApplication::activeModalWidget())) {
                opened = true;
                onDialog(d);
            }
        });
        QTest::mouseClick(window->button("bb_zapis"), Qt::LeftButton);
        QApplication::processEvents();
        return opened;
    }

    void typeNip(const QString& text)
    {
        auto* nip = window->widget<QLineEdit>("e_nip_inst");
        nip->selectAll();
        QTest::keyClicks(nip, text);
    }

    fixtures::LoanDb loan;
    std::unique_ptr<ui::MainWindow> window;
};

TEST_F(ReportCheckUi, ACleanPeriodIsWrittenWithoutADialog)
{
    EXPECT_FALSE(clickZapis([](ui::FindingsDialog* d) { d->reject(); }));
    EXPECT_TRUE(QFile::exists(xmlPath()));
    ASSERT_FALSE(prompter.shown().empty());
    EXPECT_TRUE(prompter.shown().back().text.startsWith(QStringLiteral("Plik zapisany pomyślnie w ")));
}

// A fault made in the window (an unanswered rule, a NIP typed wrong) is found as the window
// shows it, before anything is saved; "Anuluj" writes nothing, "Zapisz mimo to" writes the file.
TEST_F(ReportCheckUi, FindingsAreListedAndTheUserMayStillWrite)
{
    window->combo("cb_fundusz")->setCurrentIndex(0);
    typeNip("5261040829");

    QStringList kinds, texts;
    EXPECT_TRUE(clickZapis([&](ui::FindingsDialog* d) {
        EXPECT_EQ(d->objectName(), "SprawdzenieSprawozdania");
        EXPECT_EQ(d->windowTitle(), "Sprawdzenie sprawozdania");
        QTableWidget* t = d->findChild<QTableWidget*>("tw_sprawdzenie");
        for (int r = 0; r < t->rowCount(); ++r) {
            kinds << t->item(r, 0)->text();
            texts << t->item(r, 1)->text();
        }
        EXPECT_EQ(d->findChild<QPushButton*>("bb_zapisz_mimo")->text(), "&Zapisz mimo to");
        QDir().mkpath(QStringLiteral(TARVORS_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(d->grab().save(QStringLiteral(TARVORS_BINARY_DIR "/screenshots/sprawdzenie.png")));
        QTest::mouseClick(d->findChild<QPushButton*>("bb_anuluj"), Qt::LeftButton);
    }));
    EXPECT_EQ(kinds, QStringList({"BŁĄD", "BŁĄD"}));
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains("„NIP” 5261040829 ma błędną cyfrę kontrolną")) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains("„Fundusz nie działa dla zysku”: brak odpowiedzi")) << texts[1].toStdString();
    EXPECT_FALSE(QFile::exists(xmlPath())) << "Anuluj writes nothing";
    EXPECT_TRUE(prompter.shown().empty());

    EXPECT_TRUE(clickZapis([](ui::FindingsDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>("bb_zapisz_mimo"), Qt::LeftButton);
    }));
    QFile xml(xmlPath());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_TRUE(xml.readAll().contains(
        "<zasady_gospodarowania_tak_nie typ=\"fundusz_nie_dziala_dla_zysku\">\r\n<wartosc>false</wartosc>"));

    // Mended in the window: written at once.
    QFile::remove(xmlPath());
    window->combo("cb_fundusz")->setCurrentIndex(1);
    typeNip("5261040828");
    EXPECT_FALSE(clickZapis([](ui::FindingsDialog* d) { d->reject(); }));
    EXPECT_TRUE(QFile::exists(xmlPath()));
}

// Enter on the dialog does not write a report with errors: "Anuluj" is the default then.
TEST_F(ReportCheckUi, EnterOnADialogWithAnErrorWritesNothing)
{
    window->combo("cb_kwal")->setCurrentIndex(0);
    EXPECT_TRUE(clickZapis([](ui::FindingsDialog* d) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (d->isVisible())
            d->reject();
    }));
    EXPECT_FALSE(QFile::exists(xmlPath()));
}

// A double-click on a finding closes the dialog and shows its field on its tab.
TEST_F(ReportCheckUi, DoubleClickShowsTheField)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->tabs()->setCurrentIndex(0);
    window->numeric("Jvl_wspol_strat")->setMoney(testsupport::money("12"));
    EXPECT_TRUE(clickZapis([](ui::FindingsDialog* d) {
        QTableWidget* t = d->table();
        ASSERT_EQ(t->rowCount(), 1);
        const QRect cell = t->visualItemRect(t->item(0, 1));
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cell.center());
        if (d->isVisible())
            d->reject();
    }));
    EXPECT_FALSE(QFile::exists(xmlPath()));
    EXPECT_EQ(window->tabs()->currentWidget()->objectName(), "Ts_akt_strat");
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->numeric("Jvl_wspol_strat")->hasFocus(); }, 2000));
}

} // namespace
