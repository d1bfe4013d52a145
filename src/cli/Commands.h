// Command registry of tarvors-cli. Each command lives in its own file and registers itself with a
// static CliRegistrar, so adding a command never touches main.cpp:
//
//     static int runShow(const cli::CliArgs& args) { ... }
//     static cli::CliRegistrar reg({"show", "OD DO [--format FORMAT]", "liczby okresu", "...", {options}, runShow});
//
// main parses the command's options with QCommandLineParser ("-h"/"--help" on every command, "--"
// ends the options), so a command sees only its positional words and its own options. A command
// returns the exit code; it may throw: UsageError gives code 2, any std::exception / fb::Error 1,
// with the message on stderr.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stop_token>
#include <vector>

#include "core/Progress.h"
#include "core/Prompter.h"
#include "core/Period.h"
#include "data/Session.h"

namespace cli {

// Exit codes, as the README and the manual page list them.
enum ExitCode : int {
    kSuccess = 0,
    kFailure = 1, // the job failed; the message is on stderr
    kUsage = 2, // wrong arguments
    kDeclined = 3, // a question of the program was answered no: nothing was changed
    kCheckFoundErrors = 4, // the report check found at least one error
    kStoredWithoutReport = 5, // import: the period is stored, its report PDF could not be written
    kOutcomeUnknown = 6, // import: the connection was lost during the commit; stored or not, unknown
};

// What a command is given: its positional words and its own options.
struct CliArgs {
    QStringList positional;
    const QCommandLineParser* parser = nullptr;
    bool isSet(const QString& name) const { return parser->isSet(name); }
    QString value(const QString& name) const { return parser->value(name); }
};

struct CliCommand {
    const char* name;
    const char* arguments; // after the name in the synopsis: "OD DO [--overwrite]"
    const char* summary; // one line in the list of commands
    const char* description; // --help and the manual page; paragraphs separated by an empty line
    QList<QCommandLineOption> options; // besides -h/--help
    int (*run)(const CliArgs& args);
};

struct CliRegistrar {
    explicit CliRegistrar(CliCommand command);
};

// Registered commands, in name order.
const std::vector<CliCommand>& commands();
const CliCommand* findCommand(const QString& name);

// Thrown for wrong arguments: main prints the text and the command's synopsis, exit code 2.
struct UsageError {
    QString message;
};

// The terminal: a progress line, rewritten in place, is ended before anything else is printed,
// so every message starts on a line of its own.
void printOut(const QString& text); // stdout, as given
void printErr(const QString& text); // stderr, as given

// Message boxes on stderr ("Ostrzeżenie [caption]: text"). Questions are answered by `answer`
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

// The process's message boxes and progress line (one command per process).
StderrPrompter& prompter();
StderrProgress& progress();

// Session for a command: the program's folders, TR.ini settings, both databases attached the
// way the program's start does it (configured credentials, then the installation's defaults),
// the reporting transaction started; prompter() answers questions with `answerQuestions`.
// Throws std::runtime_error when the reporting database cannot be opened; the loan-accounting
// one is attached only when needTarvo is true (then a failure throws too).
std::unique_ptr<data::Session> openSession(bool needTarvo, bool answerQuestions = false);

// The period of FROM and TO ("MM/YYYY" each, month 1..12; UsageError otherwise): nullopt when the
// months form no valid period (a year outside the lists, FROM after TO), which the command then
// tells as the window does.
std::optional<core::Period> periodOf(const QString& from, const QString& to);

} // namespace cli
