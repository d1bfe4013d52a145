// Closing the window: the save and exit questions of the close request and of the menu item,
// a failing save, Esc, and the button and caption changes of the connection step.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QThread>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "fb/Fb.h"
#include "ui/MainWindow.h"
#include "UiTestSupport.h"

namespace {

const QString kSave = QStringLiteral("Czy chcesz zapisac zmiany?");
const QString kSaveMenu = QStringLiteral("Czy chcesz zapisac zmiany ?");
const QString kExit = QStringLiteral("Czy na pewno chcesz wyjść z programu ?");

// Stands in for the database work of Save all.
class CountingWindow : public ui::MainWindow {
public:
    using ui::MainWindow::MainWindow;
    void saveAll() override
    {
        ++saves;
        if (failSave)
            throw fb::Error(QStringLiteral("connection lost"), 335544726);
        prompter().information(QStringLiteral("Dane zaktualizowane"));
    }
    int saves = 0;
    bool failSave = false;
};

class Closing : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<CountingWindow>(session, &prompter);
        window->setConnectionStep({});
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    QAction* menuItem(const QString& text)
    {
        for (QAction* a : window->menuBar()->actions().front()->menu()->actions())
            if (QString(a->text()).remove('&') == text)
                return a;
        return nullptr;
    }
    std::vector<uitest::Box> questions(std::initializer_list<QString> texts)
    {
        std::vector<uitest::Box> out;
        for (const QString& t : texts)
            out.push_back({"question", t, "Zamykanie"});
        return out;
    }

    uitest::ScriptedPrompter prompter;
    data::Session session;
    std::unique_ptr<CountingWindow> window;
};

TEST_F(Closing, RightAfterStartAsksOnlyTheExitQuestion)
{
    prompter.answer({false});
    window->close();
    EXPECT_EQ(prompter.boxes(), questions({kExit}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->saves, 0);
}

TEST_F(Closing, YesToTheExitQuestionClosesAndEndsTheProgram)
{
    QSignalSpy ending(window.get(), &ui::MainWindow::programEnding);
    prompter.answer({true});
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ending.count(), 1);
}

TEST_F(Closing, LoadedPeriodNoThenNoSavesNothingAndStaysOpen)
{
    window->shown().period.loaded = true;
    prompter.answer({false, false});
    window->close();
    EXPECT_EQ(prompter.boxes(), questions({kSave, kExit}));
    EXPECT_EQ(window->saves, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->shown().period.loaded);
}

TEST_F(Closing, LoadedPeriodYesThenNoSavesAndStaysOpen)
{
    window->shown().period.loaded = true;
    prompter.answer({true, false});
    window->button("bb_wyjscie")->click();
    EXPECT_EQ(window->saves, 1);
    const auto boxes = prompter.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1].text, "Dane zaktualizowane");
    EXPECT_EQ(boxes[2].text, kExit);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Closing, FailingSaveShowsTheErrorAndKeepsTheWindowOpen)
{
    window->shown().period.loaded = true;
    window->failSave = true;
    prompter.answer({true, true});
    window->close();
    const auto boxes = prompter.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], (uitest::Box{"error", "connection lost", "Prog 1.16.5"}));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Closing, MenuItemWithoutPeriodAsksOnlyTheExitQuestion)
{
    prompter.answer({false});
    menuItem("Zamknięcie programu")->trigger();
    EXPECT_EQ(prompter.boxes(), questions({kExit}));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Closing, MenuItemWithPeriodAsksItsOwnSaveQuestionAndEndsAtOnce)
{
    window->shown().period.loaded = true;
    QSignalSpy ending(window.get(), &ui::MainWindow::programEnding);
    prompter.answer({false, true});
    menuItem("Zamknięcie programu")->trigger();
    EXPECT_EQ(prompter.boxes(), questions({kSaveMenu, kExit})) << "no second round of the close handling";
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(ending.count(), 1);
    EXPECT_EQ(window->saves, 0);
}

TEST_F(Closing, MenuItemFailingSaveStopsBeforeTheExitQuestion)
{
    window->shown().period.loaded = true;
    window->failSave = true;
    prompter.answer({true, true});
    menuItem("Zamknięcie programu")->trigger();
    const auto boxes = prompter.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].kind, "error");
    EXPECT_EQ(boxes[1].caption, "Prog 1.16.5");
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Closing, EscInsideAFieldDoesNothingToTheWindow)
{
    auto* name = window->widget<QLineEdit>("e_nazwa_inst");
    name->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }));
    QTest::keyClick(name, Qt::Key_Escape);
    QTest::keyClick(window->widget<QWidget>("Jvl_mik"), Qt::Key_Escape);
    EXPECT_TRUE(prompter.boxes().empty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Closing, EscOnTheWindowItselfIsACloseRequest)
{
    window->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == window.get(); }));
    prompter.answer({false});
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(prompter.boxes(), questions({kExit}));
}

TEST_F(Closing, BusyWindowRefusesToCloseWithoutAsking)
{
    window->setBusy(true);
    window->close();
    EXPECT_TRUE(prompter.boxes().empty());
    EXPECT_TRUE(window->isVisible());
    window->setBusy(false);
}

TEST_F(Closing, BusyDisablesEveryActionAndRestoresTheStates)
{
    window->button("bb_edycja")->setEnabled(true);
    window->setBusy(true);
    for (QPushButton* b : window->findChildren<QPushButton*>())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(menuItem("O programie")->isEnabled());
    // A state decided during the work applies afterwards.
    window->enterEditMode();
    EXPECT_FALSE(window->button("bb_zapis")->isEnabled());
    window->setBusy(false);
    EXPECT_TRUE(window->button("bb_edycja")->isEnabled());
    EXPECT_TRUE(window->button("bb_wyjscie")->isEnabled());
    EXPECT_TRUE(window->button("bb_zapis")->isEnabled());
    EXPECT_FALSE(window->button("bb_zdane")->isEnabled());
    EXPECT_TRUE(menuItem("O programie")->isEnabled());
}

TEST_F(Closing, ProgressShowsOnTheBarAndLetsPendingWorkRun)
{
    bool queuedRan = false;
    QMetaObject::invokeMethod(
        window.get(), [&] { queuedRan = true; }, Qt::QueuedConnection);
    window->progress().setValue(40);
    EXPECT_EQ(window->progressBar()->value(), 40);
    EXPECT_TRUE(queuedRan) << "the window repaints and pending work goes on during long work";
}

TEST_F(Closing, EditModeButtonStates)
{
    window->button("bb_dskl")->setEnabled(true);
    window->enterEditMode();
    for (const char* on : {"bb_zapis", "bb_druk", "bb_zapisw", "bb_Dzrod", "bb_Uzrod"})
        EXPECT_TRUE(window->button(on)->isEnabled()) << on;
    for (const char* off : {"bb_dskl", "bb_uskl", "bb_zdane", "bb_edycja"})
        EXPECT_FALSE(window->button(off)->isEnabled()) << off;
}

TEST_F(Closing, ErrorLeavingAButtonSlotIsShownAndTheProgramGoesOn)
{
    EXPECT_FALSE(window->guard([] { throw std::runtime_error("zepsute"); }));
    EXPECT_TRUE(window->guard([] {}));
    EXPECT_EQ(prompter.boxes(), (std::vector<uitest::Box>{{"error", "zepsute", "Prog 1.16.5"}}));
}

// The connection step's three outcomes as the window shows them, from a scripted step.
struct StepCase {
    const char* name;
    bool reportingFailed;
    bool loanFailed;
    const char* caption;
    bool zdane;
    bool edycja;
};

class ConnectionOutcome : public ::testing::TestWithParam<StepCase> {};

TEST_P(ConnectionOutcome, CaptionAndButtons)
{
    const StepCase c = GetParam();
    uitest::ScriptedPrompter prompter;
    data::Session session;
    ui::MainWindow window(session, &prompter);
    QThread* stepThread = nullptr;
    window.setConnectionStep([&](data::Session&, ui::ConnectionWindow& w, core::Prompter& boxes) {
        stepThread = QThread::currentThread();
        if (!c.reportingFailed)
            w.appendCaption(".");
        else
            boxes.error("ksu", "Błąd serwera");
        if (!c.loanFailed)
            w.appendCaption(".");
        else
            boxes.error("tarvo", "Błąd serwera");
        w.applyConnectionButtons(c.reportingFailed, c.loanFailed);
    });
    QSignalSpy done(&window, &ui::MainWindow::connectionStepFinished);
    window.show();
    EXPECT_FALSE(window.button("bb_zdane")->isEnabled());
    ASSERT_TRUE(done.wait(5000));
    EXPECT_NE(stepThread, QThread::currentThread()) << "the step runs on a worker thread";
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(window.button("bb_zdane")->isEnabled(), c.zdane);
    EXPECT_EQ(window.button("bb_edycja")->isEnabled(), c.edycja);
    EXPECT_TRUE(window.button("bb_wyjscie")->isEnabled());
    EXPECT_FALSE(window.button("bb_zapis")->isEnabled());
    EXPECT_EQ(int(prompter.boxes().size()), int(c.reportingFailed) + int(c.loanFailed));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Outcomes, ConnectionOutcome, ::testing::Values(
    StepCase{"BothOpen", false, false, "Opis Struktur danych..", true, true},
    StepCase{"LoanAccountingFailed", false, true, "Opis Struktur danych.", false, true},
    StepCase{"BothFailed", true, true, "Opis Struktur danych", false, false}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(ConnectionStepUi, FirstShowingSelectsTheFirstTabAndClearsTheLoadedFlag)
{
    uitest::ScriptedPrompter prompter;
    data::Session session;
    ui::MainWindow window(session, &prompter);
    window.shown().period.loaded = true;
    window.tabs()->setCurrentIndex(3);
    bool flagSeenByStep = true;
    window.setConnectionStep(
        [&](data::Session&, ui::ConnectionWindow&, core::Prompter&) { flagSeenByStep = window.shown().period.loaded; });
    QSignalSpy done(&window, &ui::MainWindow::connectionStepFinished);
    window.show();
    EXPECT_EQ(window.tabs()->currentIndex(), 0);
    ASSERT_TRUE(done.wait(5000));
    EXPECT_FALSE(flagSeenByStep);
    window.hide();
    window.show();
    EXPECT_EQ(done.count(), 1) << "the step runs once";
}

TEST(ConnectionStepUi, AnErrorEndingTheStepIsShownOnTheWindow)
{
    uitest::ScriptedPrompter prompter;
    data::Session session;
    ui::MainWindow window(session, &prompter);
    window.setConnectionStep([](data::Session&, ui::ConnectionWindow&, core::Prompter&) {
        throw fb::Error(QStringLiteral("Table unknown LOGOWANIE"));
    });
    QSignalSpy done(&window, &ui::MainWindow::connectionStepFinished);
    window.show();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(prompter.boxes(), (std::vector<uitest::Box>{{"error", "Table unknown LOGOWANIE", "Prog 1.16.5"}}));
}

} // namespace
