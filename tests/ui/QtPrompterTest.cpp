// The window's message boxes: standard icons, captions and answers, and a box asked for from
// another thread shown on the UI thread while the asking thread waits.
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

#include "ui/QtPrompter.h"
#include "UiTestSupport.h"

namespace {

using uitest::BoxAnswerer;

struct PromptCase {
    const char* name;
    std::function<bool(core::Prompter&)> ask;
    QMessageBox::StandardButton press;
    QMessageBox::Icon icon;
    const char* caption;
    bool answer;
};

class Boxes : public ::testing::TestWithParam<PromptCase> {};

TEST_P(Boxes, IconCaptionTextAndAnswer)
{
    const PromptCase c = GetParam();
    ui::QtPrompter prompter(nullptr);
    BoxAnswerer answerer(c.press);
    EXPECT_EQ(c.ask(prompter), c.answer);
    EXPECT_EQ(answerer.seen.icon, c.icon);
    EXPECT_EQ(answerer.seen.caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(answerer.seen.text, "pierwsza\ndruga") << "\\r breaks the line";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, Boxes, ::testing::Values(
    PromptCase{"Warning", [](core::Prompter& p) { p.warning("pierwsza\rdruga", "Błąd!"); return false; },
               QMessageBox::Ok, QMessageBox::Warning, "Błąd!", false},
    PromptCase{"Error", [](core::Prompter& p) { p.error("pierwsza\rdruga", "Błąd serwera"); return false; },
               QMessageBox::Ok, QMessageBox::Critical, "Błąd serwera", false},
    PromptCase{"InformationWithTitle", [](core::Prompter& p) { p.information("pierwsza\rdruga"); return false; },
               QMessageBox::Ok, QMessageBox::Information, "Prog 1.16.5", false},
    PromptCase{"QuestionYes", [](core::Prompter& p) { return p.question("pierwsza\rdruga", "Zamykanie"); },
               QMessageBox::Yes, QMessageBox::Question, "Zamykanie", true},
    PromptCase{"QuestionNo", [](core::Prompter& p) { return p.question("pierwsza\rdruga", "Zamykanie"); },
               QMessageBox::No, QMessageBox::Question, "Zamykanie", false}),
    [](const auto& p) { return std::string(p.param.name); });
// clang-format on

TEST(QtPrompterThreads, BoxAskedFromAWorkerIsShownOnTheUiThreadAndAnswered)
{
    ui::QtPrompter prompter(nullptr);
    BoxAnswerer answerer(QMessageBox::Yes);
    bool answer = false;
    QThread* worker = QThread::create([&] { answer = prompter.question("Przykryc?", "Pytanie"); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    EXPECT_TRUE(answer);
    EXPECT_EQ(answerer.seen.thread, QApplication::instance()->thread());
    EXPECT_EQ(answerer.seen.caption, "Pytanie");
}

} // namespace
