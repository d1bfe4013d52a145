// Shared by the window tests: a scripted prompter that records every box and answers the
// questions from a list, answerers for real message boxes and dialogs, readers of table cells,
// and the main window on a reporting database.
#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/Prompter.h"
#include "support/ReportingDb.h"
#include "ui/MainWindow.h"

namespace uitest {

struct Box {
    QString kind; // warning, error, information, question
    QString text;
    QString caption;
    bool operator==(const Box&) const = default;
};

class ScriptedPrompter : public core::Prompter {
public:
    // Answers for the coming questions, in order; a question beyond them is answered No.
    void answer(std::initializer_list<bool> answers)
    {
        QMutexLocker lock(&mutex_);
        answers_.insert(answers_.end(), answers);
    }
    std::vector<Box> boxes() const
    {
        QMutexLocker lock(&mutex_);
        return boxes_;
    }
    void clear()
    {
        QMutexLocker lock(&mutex_);
        boxes_.clear();
        answers_.clear();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Box& b : boxes())
            out << b.text;
        return out;
    }

    void warning(const QString& text, const QString& caption) override { record("warning", text, caption); }
    void error(const QString& text, const QString& caption) override { record("error", text, caption); }
    void information(const QString& text, const QString& caption = {}) override
    {
        record("information", text, caption);
    }
    bool question(const QString& text, const QString& caption) override
    {
        record("question", text, caption);
        QMutexLocker lock(&mutex_);
        if (answers_.empty())
            return false;
        const bool a = answers_.front();
        answers_.pop_front();
        return a;
    }

private:
    void record(const char* kind, const QString& text, const QString& caption)
    {
        QMutexLocker lock(&mutex_);
        boxes_.push_back({QString::fromLatin1(kind), text, caption});
    }
    mutable QMutex mutex_;
    std::vector<Box> boxes_;
    std::deque<bool> answers_;
};

struct SeenBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QThread* thread = nullptr;
};

// Answers the next real modal box with `button` once it is up, and notes what it showed.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton button)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer_.stop();
            seen = {box->icon(), box->windowTitle(), box->text(), QThread::currentThread()};
            ++answered;
            box->button(button)->click();
        });
        timer_.start(5);
    }
    SeenBox seen;
    int answered = 0;

private:
    QTimer timer_;
};

// Answers the report check's dialog that the coming "Zapisz do pliku" opens when it finds
// anything: "Zapisz mimo to" (write) or "Anuluj". Nothing happens when no dialog opens.
inline void answerFindings(bool write)
{
    QTimer::singleShot(0, [write] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QLatin1String("SprawdzenieSprawozdania"))
            return;
        w->findChild<QPushButton*>(write ? QStringLiteral("bb_zapisz_mimo") : QStringLiteral("bb_anuluj"))->click();
    });
}

// Runs `fn` on the first modal window of type T once it is up (polled from the event loop, so it
// also fires inside the modal window's own loop).
template <class T>
void whenModal(std::function<void(T*)> fn, int triesLeft = 400)
{
    QTimer::singleShot(5, [fn, triesLeft] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            fn(w);
            return;
        }
        if (triesLeft > 0)
            whenModal<T>(fn, triesLeft - 1);
    });
}

// Types `name` into the file dialog the next action opens and presses Enter.
inline void typeFileName(const QString& name)
{
    whenModal<QFileDialog>([name](QFileDialog* ask) {
        auto* edit = ask->findChild<QLineEdit*>("fileNameEdit");
        if (!edit) {
            ask->reject();
            return;
        }
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// A cell's text, "<none>" where the cell has no item.
inline QString cell(const QTableWidget* t, int r, int c)
{
    return t->item(r, c) ? t->item(r, c)->text() : QStringLiteral("<none>");
}

inline QStringList column(const QTableWidget* t, int c)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << cell(t, r, c);
    return out;
}

inline QStringList rowNames(const QTableWidget* t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->verticalHeaderItem(r) ? t->verticalHeaderItem(r)->text() : QStringLiteral("<none>"));
    return out;
}

// The column under `header`, -1 when there is none.
inline int columnOf(const QTableWidget* t, const QString& header)
{
    for (int c = 0; c < t->columnCount(); ++c)
        if (t->horizontalHeaderItem(c) && t->horizontalHeaderItem(c)->text() == header)
            return c;
    return -1;
}

// The main window on a reporting database held by a session, after the connection step; the
// test stores its rows first (the builders of ReportingDb), then opens the window.
class ReportingWindow : public testsupport::ReportingSession {
public:
    ~ReportingWindow()
    {
        window.reset();
        session.db.disconnectAll();
    }
    void openWindow()
    {
        window = std::make_unique<ui::MainWindow>(session, &prompter);
        window->setConnectionStep({});
    }
    std::unique_ptr<ui::MainWindow> window;
};

} // namespace uitest
