// The worker thread of the connection step: runs one function once and ends. Its window changes
// and message boxes reach the UI thread through the ConnectionWindow and UiThreadPrompter.
#pragma once

#include <QThread>
#include <functional>

namespace ui {

class ConnectionWorker : public QThread {
    Q_OBJECT

public:
    explicit ConnectionWorker(std::function<void()> work, QObject* parent = nullptr)
        : QThread(parent), work_(std::move(work))
    {
    }

protected:
    void run() override
    {
        if (work_)
            work_();
    }

private:
    std::function<void()> work_;
};

} // namespace ui
