// Shared pieces of tarvors-cli: the command registry, checked writes to stdout, message boxes and
// progress on stderr, and the session opened from TR.ini the way the program's start opens it.
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <unistd.h>

#include "cli/Commands.h"
#include "core/AtomicFile.h"
#include "data/ConnectionStep.h"
#include "data/ProgramFolders.h"
#include "data/Settings.h"
#include "period/PeriodData.h"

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

// Set once standard output failed and that was said: the end of the program says it no more.
bool outputFailed = false;

[[noreturn]] void outputFailure(int err)
{
    outputFailed = true;
    throw OutputFailed(core::cannotWriteFileText(QStringLiteral("-"), QString::fromLocal8Bit(std::strerror(err))));
}

void writeOut(const QByteArray& bytes)
{
    endProgressLine();
    if (outputFailed)
        throw OutputFailed(core::cannotWriteFileText(QStringLiteral("-"), QStringLiteral("zapis nie powiódł się")));
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        || std::fflush(stdout) != 0)
        outputFailure(errno != 0 ? errno : EIO);
}

// Standard error has no one to tell of its own failure.
void writeErr(const QByteArray& bytes)
{
    endProgressLine();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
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
            forTerminal(data::connectionErrorText(configured.host, configured.path, data::engineErrorText(e)))
                .toStdString());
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

OutputFailed::OutputFailed(const QString& text) : std::runtime_error(text.toStdString()) {}

void printOut(const QString& text)
{
    writeOut(text.toUtf8());
}

void printOutBytes(const QByteArray& bytes)
{
    writeOut(bytes);
}

void printErr(const QString& text)
{
    writeErr(text.toUtf8());
}

bool closeOutput()
{
    endProgressLine();
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    const int flushError = errno;
    errno = 0;
    const bool closed = std::fclose(stdout) == 0;
    const int closeError = errno;
    if ((flushed && closed) || outputFailed)
        return flushed && closed;
    outputFailed = true;
    const int err = !flushed ? flushError : closeError;
    printErr(QStringLiteral("tarvors-cli: ")
             + core::cannotWriteFileText(QStringLiteral("-"), QString::fromLocal8Bit(std::strerror(err ? err : EIO)))
             + QLatin1Char('\n'));
    return false;
}

QString outputName(const QString& name)
{
    if (core::AtomicFile::isStandardOutput(name))
        return name;
    // Only the program's own Eksport folder is made when missing; a folder the user names must be there.
    const QString folder = QFileInfo(QFileInfo(name).absoluteFilePath()).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error(
            core::cannotWriteFileText(QFileInfo(name).absoluteFilePath(),
                                      QStringLiteral("folder %1 nie istnieje").arg(QDir::toNativeSeparators(folder)))
                .toStdString());
    return name;
}

void printSaved(const QString& name)
{
    if (!core::AtomicFile::isStandardOutput(name))
        printErr(QStringLiteral("Zapisano: ") + QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())
                 + QLatin1Char('\n'));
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
    // A percentage is for a person watching: none in a pipe or a log file.
    static const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
    percent = std::clamp(percent, 0, 100);
    if (!(onTerminal || always_) || percent == last_)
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

core::Period periodOf(const QString& from, const QString& to)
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
    const std::optional<core::Period> period = core::Period::fromMonths(fromMonth, fromYear, toMonth, toYear);
    if (!period) {
        const bool reversed = fromYear > toYear || (fromYear == toYear && fromMonth > toMonth);
        throw UsageError{period::kBadPeriodText + QStringLiteral(" (%1 – %2): ").arg(from, to)
                         + (reversed ? QStringLiteral("miesiąc OD jest po miesiącu DO")
                                     : QStringLiteral("rok spoza lat %1–%2")
                                           .arg(core::Period::kFirstYear)
                                           .arg(QDate::currentDate().year() + 1))};
    }
    return *period;
}

} // namespace cli
