// Shared by the window tests: a QApplication for GoogleTest, a scripted prompter that records
// every box and answers the questions from a list, and an answerer for real message boxes.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <deque>
#include <vector>

#include "core/Prompter.h"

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

} // namespace uitest
