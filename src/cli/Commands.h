// Command registry of tarvors-cli. Each command lives in its own file and registers itself with a
// static CliRegistrar, so adding a command never touches main.cpp:
//
//     static int runShow(const QStringList& args) { ... }
//     static cli::CliRegistrar reg({"show", "show FROM TO   the period's figures", runShow});
//
// args holds the words after the command name. A command returns the exit code; it may throw:
// main prints the message of any std::exception / fb::Error on stderr and exits with 1.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <stop_token>
#include <vector>

#include "core/Progress.h"
#include "core/Prompter.h"
#include "data/Session.h"

namespace cli {

struct CliCommand {
    const char* name;
    const char* usage;      // one line: "name ARGS   what it does"
    int (*run)(const QStringList& args);
};

struct CliRegistrar {
    explicit CliRegistrar(CliCommand command);
};

// Registered commands, in name order.
const std::vector<CliCommand>& commands();

// Thrown for wrong arguments: main prints the text and the command's usage, exit code 2.
struct UsageError {
    QString message;
};

// Message boxes on stderr ("caption: text"). Questions are answered by `answer`
// (set from a command's flag such as --overwrite), and are printed with the answer.
class StderrPrompter : public core::Prompter {
public:
    explicit StderrPrompter(bool answer = false) : answer_(answer) {}
    void warning(const QString& text, const QString& caption) override;
    void error(const QString& text, const QString& caption) override;
    void information(const QString& text, const QString& caption = {}) override;
    bool question(const QString& text, const QString& caption) override;
    void setAnswer(bool a) { answer_ = a; }

private:
    bool answer_;
};

// Requested when a termination signal arrives (main): the session of a command shares it, and
// long work stops at its next pulse with core::Cancelled.
std::stop_source& programStop();

// Percent line on stderr, rewritten in place ("\r 42%"). pulse() throws core::Cancelled once
// programStop() is requested.
class StderrProgress : public core::Progress {
public:
    void setValue(int percent) override;
    void pulse() override;
    ~StderrProgress() override;

private:
    int last_ = -1;
};

// Session for a command: program folder, TR.ini settings, both databases attached the way the
// program's start does it (configured credentials, then the installation's defaults), the
// reporting transaction started; prompter and progress on stderr. Throws std::runtime_error
// when the reporting database cannot be opened; the loan-accounting one is attached only when
// needTarvo is true (then a failure throws too).
std::unique_ptr<data::Session> openSession(bool needTarvo, bool answerQuestions = false);

// Parses "MM/YYYY" (month 1..12); throws UsageError otherwise.
struct Month {
    int month;
    int year;
};
Month parseMonth(const QString& text);

} // namespace cli
