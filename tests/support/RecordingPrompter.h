// A Prompter for tests: records every message box in order and answers questions from a list.
// Recording is thread-safe, so code that shows boxes from a worker thread can use it too.
#pragma once

#include <QString>

#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "core/Prompter.h"

namespace testsupport {

class RecordingPrompter : public core::Prompter {
public:
    enum class Kind { Warning, Error, Information, Question };

    struct Shown {
        Kind kind;
        QString text;
        QString caption;
        bool answer = false; // for questions: what was answered
    };

    RecordingPrompter() = default;
    // Answers for the next questions, in order. A question with no answer left fails the test
    // with an exception (a question nobody expected is a fault).
    explicit RecordingPrompter(std::vector<bool> answers) { setAnswers(std::move(answers)); }

    void setAnswers(std::vector<bool> answers)
    {
        std::lock_guard lock(mutex_);
        answers_.assign(answers.begin(), answers.end());
    }
    // When set, unanswered questions get this answer instead of throwing.
    void setDefaultAnswer(bool answer)
    {
        std::lock_guard lock(mutex_);
        defaultAnswer_ = answer;
        hasDefault_ = true;
    }

    void warning(const QString& text, const QString& caption) override { record(Kind::Warning, text, caption); }
    void error(const QString& text, const QString& caption) override { record(Kind::Error, text, caption); }
    void information(const QString& text, const QString& caption = {}) override
    {
        record(Kind::Information, text, caption);
    }
    bool question(const QString& text, const QString& caption) override
    {
        std::lock_guard lock(mutex_);
        bool answer;
        if (!answers_.empty()) {
            answer = answers_.front();
            answers_.pop_front();
        } else if (hasDefault_) {
            answer = defaultAnswer_;
        } else {
            shown_.push_back({Kind::Question, text, caption, false});
            throw std::logic_error("unexpected question: " + text.toStdString());
        }
        shown_.push_back({Kind::Question, text, caption, answer});
        return answer;
    }

    // Everything shown so far, in order. Read it once the code under test has finished.
    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<Shown> shownOf(Kind kind) const
    {
        std::lock_guard lock(mutex_);
        std::vector<Shown> out;
        for (const Shown& s : shown_)
            if (s.kind == kind)
                out.push_back(s);
        return out;
    }
    size_t unusedAnswers() const
    {
        std::lock_guard lock(mutex_);
        return answers_.size();
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        shown_.clear();
    }

private:
    void record(Kind kind, const QString& text, const QString& caption)
    {
        std::lock_guard lock(mutex_);
        shown_.push_back({kind, text, caption, false});
    }

    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    std::deque<bool> answers_;
    bool defaultAnswer_ = false;
    bool hasDefault_ = false;
};

} // namespace testsupport
