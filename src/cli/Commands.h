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
#include <stdexcept>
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

// Standard output carries the results only: a listing, a table, a file's bytes with "-o -".
// Standard error carries everything said about them: messages, questions and their answers, the
// confirmation of a file written ("Zapisano: ..."), the progress line. A progress line, rewritten
// in place, is ended before anything else is printed, so every message starts on a line of its own.
void printOut(const QString& text); // stdout, as given; throws OutputFailed when it cannot be written
void printOutBytes(const QByteArray& bytes); // the same for bytes (a spreadsheet, a PDF)
void printErr(const QString& text); // stderr, as given

// Standard output could not be written (a full disk, /dev/full, a closed descriptor): exit code 1.
struct OutputFailed : std::runtime_error {
    explicit OutputFailed(const QString& text);
};

// The last flush and close of standard output, at the end of the program: false, with the reason
// on stderr, when something written did not arrive (said once, even if a write failed before).
bool closeOutput();

// An output file named by an option (-o, --pdf, --chart): "-" is standard output; otherwise the
// folder it goes in must exist (std::runtime_error otherwise: only the program's own Eksport
// folder is made when missing). Returns the name.
QString outputName(const QString& name);
// "Zapisano: FILE" on stderr, for a file written (nothing for standard output).
void printSaved(const QString& name);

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

// Percent line on stderr, rewritten in place ("\r 42%"), only when stderr is a terminal: a pipe
// or a log file gets none, unless asked for (import --progress, for a program that reads it).
// pulse() throws core::Cancelled once programStop() is requested.
class StderrProgress : public core::Progress {
public:
    void setValue(int percent) override;
    void pulse() override;
    void showAlways() { always_ = true; }
    ~StderrProgress() override;

private:
    int last_ = -1;
    bool always_ = false;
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

// The period of FROM and TO ("MM/YYYY" each): UsageError when they are no valid period (a month
// outside 01..12, a year outside the window's lists, FROM after TO).
core::Period periodOf(const QString& from, const QString& to);

} // namespace cli
