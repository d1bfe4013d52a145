// The window as a Polish user meets it: Qt's own buttons and dialogs in Polish, the keyboard
// (mnemonics, Ctrl+S, Ctrl+P, Esc, Tab along the rows), a window that fits a 1366 x 768 screen,
// and the print preview's PDF export. Writes screenshots into the build folder (screenshots/):
// the main window, a question box and the print preview.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "core/Catalogue.h"
#include "core/Document.h"
#include "core/Formats.h"
#include "support/TempDb.h"
#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "ui/ReportPreview.h"
#include "ui/WindowSize.h"
#include "UiTestSupport.h"

namespace {

using uitest::whenModal;

const QString kShots = QStringLiteral(TARVORS_BINARY_DIR "/screenshots");

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// A window that records its saves instead of going to a database.
class Window : public ui::MainWindow {
public:
    using ui::MainWindow::MainWindow;
    void saveAll() override { ++saves; }
    int saves = 0;
};

class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(kShots));
        session.settings.host = QStringLiteral("localhost");
        session.settings.path = QStringLiteral("/srv/tarvo/fundacja.fdb");
        session.settings.pathKsu = QStringLiteral("/srv/tarvors/baza.fdb");
    }
    std::unique_ptr<Window> makeWindow(core::Prompter* prompter)
    {
        auto w = std::make_unique<Window>(session, prompter);
        w->setConnectionStep({});
        return w;
    }
    data::Session session;
};

TEST_F(Desktop, RunsInThePolishLocale)
{
    // Set by the test environment (tests/CMakeLists.txt), as scripts/test and scripts/run set it.
    EXPECT_EQ(QLocale().name(), "pl_PL");
    EXPECT_EQ(core::shortDate(QDate(2013, 6, 30)), "30.06.2013");
}

// The close question is a real QMessageBox: its Yes and No read "Tak" and "Nie".
TEST_F(Desktop, QuestionBoxSpeaksPolish)
{
    auto window = makeWindow(nullptr); // the window's own message boxes
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QStringList buttons;
    QString text;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons << plain(b->text());
        QTest::qWait(50);
        box->grab().save(kShots + "/pytanie.png");
        box->button(QMessageBox::No)->click();
    });
    window->close();
    EXPECT_EQ(text, "Czy na pewno chcesz wyjść z programu ?");
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Nie", "Tak"}));
    EXPECT_TRUE(window->isVisible()) << "No keeps the window open";
}

TEST_F(Desktop, UnmaximisedWindowFitsTheScreen)
{
    uitest::ScriptedPrompter prompter;
    auto window = makeWindow(&prompter);
    const QRect screen = window->screen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1366, 768));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QSize room = screen.size() - ui::kFrameAllowance;
    EXPECT_LE(window->width(), room.width());
    EXPECT_LE(window->height(), room.height());
    EXPECT_LE(window->minimumSizeHint().height(), room.height() - 40) << "room for a panel as well";
    EXPECT_LE(window->minimumSizeHint().width(), room.width());

    // Some figures, so the shot shows how they sit in the fields.
    window->shown().sheet.setText("e_nazwa_inst", QStringLiteral("Fundusz Pożyczkowy Żółć Sp. z o.o."));
    window->shown().sheet.setValue("jv_max", core::Money::fromInt(1500000));
    window->sheetToWidgets();
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(kShots + "/okno_1366x768.png"));
}

TEST(WindowSize, DesignedSizeShrinksToTheScreenButNotBelowTheMinimum)
{
    const QSize designed(1264, 768);
    struct Case {
        QRect available;
        QSize minimum;
        QSize expected;
    };
    for (const Case& c :
         {Case{QRect(0, 0, 1920, 1040), QSize(800, 500), designed},
          Case{QRect(0, 0, 1366, 728), QSize(800, 500), QSize(1264, 680)},
          Case{QRect(0, 0, 1024, 600), QSize(800, 600), QSize(1008, 600)}, Case{QRect(), QSize(800, 500), designed}})
        EXPECT_EQ(ui::fittedWindowSize(designed, c.minimum, c.available), c.expected) << c.available.width();
}

// Alt with the underlined letter clicks the button; Ctrl+S and Ctrl+P work from any tab while
// their buttons can be clicked.
TEST_F(Desktop, MnemonicsAndShortcutsClickTheButtons)
{
    uitest::ScriptedPrompter prompter;
    auto window = makeWindow(&prompter);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());

    // Every main button and menu bar entry has its own letter.
    QStringList letters;
    for (const char* name : {"bb_zdane", "bb_edycja", "bb_zapisw", "bb_zapis", "bb_druk", "bb_wyjscie"})
        letters << QKeySequence::mnemonic(window->button(name)->text()).toString();
    letters << QKeySequence::mnemonic(window->menuBar()->actions().front()->text()).toString();
    for (const QString& l : letters)
        EXPECT_EQ(letters.count(l), 1) << l.toStdString() << " in " << letters.join(' ').toStdString();

    QSignalSpy druk(window->button("bb_druk"), &QPushButton::clicked);
    window->tabs()->setCurrentIndex(3);
    window->numeric("Jvl_mik")->setFocus();
    QTest::keyClick(window->numeric("Jvl_mik"), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(druk.count(), 0) << "disabled until a period is shown";

    window->enterEditMode();
    QTest::keyClicks(window->numeric("Jvl_mik"), "7");
    QTest::keyClick(window->numeric("Jvl_mik"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(window->saves, 1);
    EXPECT_EQ(window->shown().sheet.count("Jvl_mik"), 7) << "the number being typed is saved";
    QTest::keyClick(window->numeric("Jvl_mik"), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(druk.count(), 1);

    window->tabs()->setCurrentIndex(0);
    window->widget<QLineEdit>("e_nazwa_inst")->setFocus();
    // A mnemonic presses the button the way a click does, released a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->saves == 2; }));
    prompter.clear();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompter.boxes().empty(); }));
    EXPECT_EQ(prompter.boxes().back().text, "Czy na pewno chcesz wyjść z programu ?");
}

TEST_F(Desktop, EscClosesTheAboutWindow)
{
    uitest::ScriptedPrompter prompter;
    auto window = makeWindow(&prompter);
    window->show();
    window->findChild<QAction*>("Oprogramie1")->trigger();
    ui::AboutWindow* about = window->aboutWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    QTest::keyClick(about, Qt::Key_Escape);
    EXPECT_FALSE(about->isVisible());
    EXPECT_TRUE(about->findChild<QPlainTextEdit*>("M_prog")->toPlainText().isEmpty());
    EXPECT_TRUE(window->isVisible());
}

// On "Dane zbiorcze" Tab runs along the count row to its sum, then along the value row, then
// to the next block.
TEST_F(Desktop, TabRunsAlongEachRowOfTheSummaryBlocks)
{
    uitest::ScriptedPrompter prompter;
    auto window = makeWindow(&prompter);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    window->tabs()->setCurrentIndex(3);

    const auto& cats = core::categories();
    const core::Grouping& first = core::groupings()[0];
    QStringList expected;
    for (int m : first.members)
        expected << cats[m].countField;
    expected << first.countSum;
    for (int m : first.members)
        expected << cats[m].valueField;
    expected << first.valueSum << cats[core::groupings()[1].members.front()].countField;

    window->numeric(expected.first())->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, expected);
}

// The print preview: Polish, and its PDF export gives a name without an ending ".pdf".
TEST_F(Desktop, PrintPreviewIsPolishAndItsPdfExportAddsTheEnding)
{
    testsupport::TempDir dir;
    core::Document doc;
    doc.addHeaderLine(QStringLiteral("Dane sprawozdania za okres '2013-01-01' do '2013-12-31'"));
    doc.addHeaderLine(QStringLiteral("Data utworzenia: ") + core::shortDateLongTime(QDateTime::currentDateTime()));
    doc.addHeaderLine(QStringLiteral("Wersja programu: ") + QString::fromLatin1(core::kAppTitle));
    const QStringList head{QString(), "Mikro", "Małe", "Średnie", "Inne", "Ekonom. społ.", "Suma"};
    for (int c = 0; c < head.size(); ++c)
        doc.setCell(c, 0, c == 0 ? QStringLiteral("DANE ZBIORCZE") : QString());
    for (int c = 0; c < head.size(); ++c)
        doc.setCell(c, 2, head[c]);
    const QStringList counts{"Liczba poż.", "4", "2", "1", "0", "0", "7"};
    const QStringList amounts{"Wartość poż.", "47000.00", "30500.5", "120000.00", "0.00", "0.00", "197500.5"};
    for (int c = 0; c < counts.size(); ++c) {
        doc.setCell(c, 3, counts[c]);
        doc.setCell(c, 4, amounts[c]);
    }

    QString title;
    QStringList tips;
    whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        for (int i = 0; i < 200 && widget && widget->zoomMode() != QPrintPreviewWidget::CustomZoom; ++i)
            QTest::qWait(5);
        QTest::qWait(100);
        title = preview->windowTitle();
        for (QAction* a : preview->findChildren<QAction*>())
            if (!a->toolTip().isEmpty())
                tips << a->toolTip();
        preview->grab().save(kShots + "/podglad_wydruku.png");

        whenModal<QFileDialog>([&](QFileDialog* ask) {
            auto* name = ask->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_TRUE(name);
            name->setText(dir.filePath("wydruk"));
            ask->grab().save(kShots + "/eksport_pdf.png");
            QTest::keyClick(name, Qt::Key_Return); // the user's Enter: "Zapisz"
        });
        for (QAction* a : preview->findChildren<QAction*>())
            if (a->objectName() == QLatin1String("exportPdf"))
                a->trigger();
        preview->reject();
    });
    ui::showReportPreview(doc, false, nullptr, dir.path());

    EXPECT_TRUE(title.startsWith(QString::fromUtf8("Podgląd wydruku"))) << title.toStdString();
    EXPECT_TRUE(tips.contains("Następna strona")) << tips.join(" | ").toStdString();
    QFile pdf(dir.filePath("wydruk.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "the name typed without an ending gets .pdf";
    EXPECT_EQ(pdf.read(5), "%PDF-");
    EXPECT_FALSE(QFile::exists(dir.filePath("wydruk")));
}

TEST(PdfEnding, AddedOnlyWhenTheNameHasNone)
{
    EXPECT_EQ(ui::withPdfEnding("/tmp/raport"), "/tmp/raport.pdf");
    EXPECT_EQ(ui::withPdfEnding("/tmp/raport.pdf"), "/tmp/raport.pdf");
    EXPECT_EQ(ui::withPdfEnding("/tmp/raport.PDF"), "/tmp/raport.PDF");
    EXPECT_EQ(ui::withPdfEnding("/tmp/raport.2013"), "/tmp/raport.2013");
    EXPECT_EQ(ui::withPdfEnding("/tmp/wersja.1/raport"), "/tmp/wersja.1/raport.pdf");
}

} // namespace
