// Message boxes of the window: QMessageBox, modal, with the standard icons. Called from another
// thread, a box is shown on the UI thread and the caller waits until it is closed.
#pragma once

#include <QPointer>
#include <functional>
#include <stop_token>
#include <QWidget>

#include "core/Prompter.h"

namespace ui {

class QtPrompter : public core::Prompter {
public:
    // `parent`: the boxes' owner window. Once `stop` is requested (the program is ending) no box
    // opens any more: messages are dropped and questions answered No.
    explicit QtPrompter(QWidget* parent, std::stop_token stop = {});
    ~QtPrompter() override;

    void warning(const QString& text, const QString& caption) override;
    void error(const QString& text, const QString& caption) override;
    void information(const QString& text, const QString& caption = {}) override;
    bool question(const QString& text, const QString& caption) override;

private:
    QPointer<QWidget> parent_;
    QObject* uiContext_; // lives on the UI thread
    std::stop_token stop_;
};

// Forwards every box to `target` on the UI thread; the calling thread waits for the answer.
// Given to the connection step, whatever prompter the window uses.
class UiThreadPrompter : public core::Prompter {
public:
    UiThreadPrompter(core::Prompter& target, QObject* uiContext) : target_(target), ui_(uiContext) {}

    void warning(const QString& text, const QString& caption) override;
    void error(const QString& text, const QString& caption) override;
    void information(const QString& text, const QString& caption = {}) override;
    bool question(const QString& text, const QString& caption) override;

private:
    core::Prompter& target_;
    QObject* ui_;
};

// Runs fn on the thread of `context` and waits for it (directly when already there).
void runOnThreadOf(QObject* context, const std::function<void()>& fn);

} // namespace ui
