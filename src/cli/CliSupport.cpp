// Shared pieces of tarvors-cli: the command registry, message boxes and progress on stderr, and
// the session opened from TR.ini the way the program's start opens it.
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <unistd.h>

#include "cli/Commands.h"
#include "data/ConnectionStep.h"
#include "data/ProgramFolders.h"
#include "data/Settings.h"

namespace cli {

namespace {

std::vector<CliCommand>& registry()
{
    static std::vector<CliCommand> commands;
    return commands;
}

// True while a progress line stands unfinished on stderr.
bool progressLineOpen = false;

void endProgressLine()
{
    if (progressLineOpen) {
        progressLineOpen = false;
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

void write(std::FILE* to, const QString& text)
{
    endProgressLine();
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

// Message texts break lines with '\r'; a terminal wants '\n'.
QString forTerminal(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void printBox(const QString& kind, const QString& text, const QString& caption)
{
    QString line = kind;
    if (!caption.isEmpty())
        line += QStringLiteral(" [") + caption + QLatin1Char(']');
    printErr(line + QStringLiteral(": ") + forTerminal(text) + QLatin1Char('\n'));
}

// Configured credentials first, then the installation's defaults, as the program's start does.
void attachWithRetry(const fb::ConnectParams& configured, const data::DeploymentDefaults& defaults,
                     const std::function<void(const fb::ConnectParams&)>& attach)
{
    try {
        data::attachWithDefaultsRetry(configured, defaults, attach);
    } catch (const fb::Error& e) {
        throw std::runtime_error(
            forTerminal(data::connectionErrorText(configured.host, configured.path, e.message())).toStdString());
    }
}

} // namespace

CliRegistrar::CliRegistrar(CliCommand command)
{
    auto& r = registry();
    r.push_back(std::move(command));
    std::sort(r.begin(), r.end(), [](const CliCommand& a, const CliCommand& b) { return qstrcmp(a.name, b.name) < 0; });
}

const std::vector<CliCommand>& commands()
{
    return registry();
}

const CliCommand* findCommand(const QString& name)
{
    for (const CliCommand& c : registry())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void printOut(const QString& text)
{
    write(stdout, text);
}

void printErr(const QString& text)
{
    write(stderr, text);
}

void StderrPrompter::warning(const QString& text, const QString& caption)
{
    printBox(QStringLiteral("Ostrzeżenie"), text, caption);
}

void StderrPrompter::error(const QString& text, const QString& caption)
{
    printBox(QStringLiteral("Błąd"), text, caption);
}

void StderrPrompter::information(const QString& text, const QString& caption)
{
    printBox(QStringLiteral("Informacja"), text, caption);
}

bool StderrPrompter::question(const QString& text, const QString& caption)
{
    printBox(QStringLiteral("Pytanie"), text, caption);
    printErr(answer_ ? QStringLiteral("  -> Tak\n") : QStringLiteral("  -> Nie\n"));
    return answer_;
}

std::stop_source& programStop()
{
    static std::stop_source stop;
    return stop;
}

void StderrProgress::pulse()
{
    if (programStop().stop_requested())
        throw core::Cancelled();
}

void StderrProgress::setValue(int percent)
{
    // Fault injection for the tests that kill a command half way: with TARVORS_FAULT_KILL_AT set
    // to a percentage the process dies (SIGKILL, no clean-up) when its progress reaches it.
    static const int killAt =
        qEnvironmentVariableIsSet("TARVORS_FAULT_KILL_AT") ? qEnvironmentVariableIntValue("TARVORS_FAULT_KILL_AT") : -1;
    if (percent == killAt)
        ::kill(::getpid(), SIGKILL);
    // The same for the tests of what other stations commit meanwhile: with TARVORS_FAULT_STOP_AT
    // the process stops (SIGSTOP) at that percentage until it is continued (SIGCONT).
    static const int stopAt =
        qEnvironmentVariableIsSet("TARVORS_FAULT_STOP_AT") ? qEnvironmentVariableIntValue("TARVORS_FAULT_STOP_AT") : -1;
    if (percent == stopAt)
        ::raise(SIGSTOP);
    percent = std::clamp(percent, 0, 100);
    if (percent == last_)
        return;
    last_ = percent;
    std::fprintf(stderr, "\r%3d%%", percent);
    std::fflush(stderr);
    progressLineOpen = true;
}

StderrProgress::~StderrProgress()
{
    endProgressLine();
}

StderrPrompter& prompter()
{
    static StderrPrompter boxes;
    return boxes;
}

StderrProgress& progress()
{
    static StderrProgress line;
    return line;
}

std::unique_ptr<data::Session> openSession(bool needTarvo, bool answerQuestions)
{
    prompter().setAnswer(answerQuestions);

    auto session = std::make_unique<data::Session>();
    session->stop = programStop();
    session->folders = data::ProgramFolders::locate();
    const data::DeploymentDefaults defaults = data::DeploymentDefaults::load();
    session->settings = data::Settings::read(session->folders.iniPath(), defaults);
    const data::Settings& s = session->settings;
    if (!s.notice.isEmpty())
        prompter().warning(s.notice, QStringLiteral("Plik ustawień"));
    data::Session* raw = session.get();

    attachWithRetry(s.reportingParams(), defaults, [raw](const fb::ConnectParams& p) { raw->db.attachKsu(p); });
    if (needTarvo) {
        attachWithRetry(s.loanAccountingParams(), defaults,
                        [raw](const fb::ConnectParams& p) { raw->db.attachTarvo(p); });
    }
    return session;
}

std::optional<core::Period> periodOf(const QString& from, const QString& to)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})/(\\d{4})$"));
    auto month = [](const QString& text) {
        const auto m = re.match(text.trimmed());
        if (!m.hasMatch())
            throw UsageError{QStringLiteral("to nie jest miesiąc w postaci MM/RRRR: ") + text};
        const int mm = m.captured(1).toInt();
        if (mm < 1 || mm > 12)
            throw UsageError{QStringLiteral("miesiąc spoza zakresu 01–12: ") + text};
        return std::pair{mm, m.captured(2).toInt()};
    };
    const auto [fromMonth, fromYear] = month(from);
    const auto [toMonth, toYear] = month(to);
    return core::Period::fromMonths(fromMonth, fromYear, toMonth, toYear);
}

} // namespace cli
