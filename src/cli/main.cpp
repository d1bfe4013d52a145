// tarvors-cli: the program's main jobs without a window, on the same settings and code.
#include <QCommandLineParser>
#include <QGuiApplication>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "cli/Commands.h"
#include "cli/Help.h"
#include "core/Formats.h"
#include "core/ProcessSafety.h"
#include "core/Progress.h"
#include "core/Translations.h"
#include "data/ConnectionStep.h"
#include "fb/Fb.h"

namespace {

const QString kMoreHelp = QStringLiteral("Więcej: tarvors-cli --help\n");

// A standard descriptor that came closed stays taken, by /dev/null opened the wrong way round: no
// database or report file opened later gets its number (and what is printed for the user), and
// a write to standard output fails as it should.
void holdClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

// Help for a person at a terminal of that width; 80 columns in a pipe or a file.
void printHelp(const cli::HelpPage& page)
{
    cli::printOut(cli::plainText(page, cli::terminalColumns(STDOUT_FILENO)));
}

// The termination signal that arrived (0: none).
std::atomic<int> receivedSignal = 0;

const char* signalName(int signo)
{
    return signo == SIGINT ? "SIGINT" : "SIGTERM";
}

// A termination signal stops the command at its next pulse (an import: between source rows); the
// command then unwinds, its databases are detached and what it had not committed rolled back.
// One that makes no pulses for a while is ended by the deadline.
void watchTerminationSignals()
{
    const int pipe = fb::takeOverTerminationSignals();
    if (pipe < 0)
        return;
    std::thread([pipe] {
        pollfd p{pipe, POLLIN, 0};
        char byte = 0;
        for (;;) {
            if (::poll(&p, 1, -1) > 0 && ::read(pipe, &byte, 1) == 1)
                break;
        }
        receivedSignal = byte;
        cli::programStop().request_stop();
    }).detach();
    fb::setTerminationDeadline(5000, [](int signo) {
        std::fprintf(stderr, "\ntarvors-cli: przerwano (%s); praca nie została dokończona\n", signalName(signo));
        return 128 + signo;
    });
}

// The command's own options and its positional words; --help answered here.
int runCommand(const cli::CliCommand& command, const QStringList& words)
{
    const QString name = QString::fromUtf8(command.name);
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    parser.addOption(help);
    parser.addOptions(command.options);
    const auto usage = [&](const QString& message) {
        cli::printErr(QStringLiteral("tarvors-cli %1: %2\n%3\nWięcej: tarvors-cli %1 --help\n")
                          .arg(name, message,
                               cli::plainText(cli::commandHelp(command), cli::terminalColumns(STDERR_FILENO))
                                   .section(QLatin1Char('\n'), 0, 0)));
        return int(cli::kUsage);
    };
    // QCommandLineParser skips its first word, the program's name.
    if (!parser.parse(QStringList{QStringLiteral("tarvors-cli")} + words))
        return usage(parser.errorText());
    try {
        if (parser.isSet(help)) {
            printHelp(cli::commandHelp(command));
            return cli::kSuccess;
        }
        return command.run({parser.positionalArguments(), &parser});
    } catch (const core::Cancelled&) {
        const int signo = receivedSignal.load();
        cli::printErr(QStringLiteral("\ntarvors-cli %1: przerwano (%2); praca nie została dokończona, niezatwierdzone "
                                     "zmiany wycofano\n")
                          .arg(name, QString::fromLatin1(signalName(signo))));
        return 128 + signo;
    } catch (const cli::UsageError& e) {
        return usage(e.message);
    } catch (const fb::Error& e) {
        cli::printErr(QStringLiteral("tarvors-cli %1: %2\n").arg(name, data::engineErrorText(e).replace('\r', '\n')));
    } catch (const std::exception& e) {
        cli::printErr(QStringLiteral("tarvors-cli %1: %2\n").arg(name, QString::fromUtf8(e.what())));
    }
    return cli::kFailure;
}

} // namespace

// The program's own options, "help" and the command; the exit code.
int run(QGuiApplication& app)
{
    // The program's own options come before the command; everything after the command's name
    // is the command's.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(app.arguments())) {
        cli::printErr(QStringLiteral("tarvors-cli: ") + parser.errorText() + QLatin1Char('\n') + kMoreHelp);
        return cli::kUsage;
    }
    if (parser.isSet(version)) {
        cli::printOut(cli::versionLine() + QLatin1Char('\n'));
        return cli::kSuccess;
    }
    QStringList words = parser.positionalArguments();
    if (parser.isSet(help)) {
        printHelp(cli::overviewHelp());
        return cli::kSuccess;
    }
    if (words.isEmpty()) {
        cli::printErr(cli::plainText(cli::overviewHelp(), cli::terminalColumns(STDERR_FILENO)));
        return cli::kUsage;
    }
    const QString name = words.takeFirst();
    if (name == QLatin1String("help")) {
        // "help" alone lists the commands, "help COMMAND" is that command's help; --help is never
        // a command's name here either ("help --help" is the list).
        words.removeIf([](const QString& w) {
            return w == QLatin1String("--help") || w == QLatin1String("-h") || w == QLatin1String("--");
        });
        if (words.size() > 1) {
            cli::printErr(QStringLiteral("tarvors-cli help: podaj co najwyżej jedno polecenie\n") + kMoreHelp);
            return cli::kUsage;
        }
        const cli::CliCommand* about = words.isEmpty() ? nullptr : cli::findCommand(words.first());
        if (!words.isEmpty() && !about) {
            cli::printErr(QStringLiteral("tarvors-cli: nie ma polecenia „%1”\n").arg(words.first()) + kMoreHelp);
            return cli::kUsage;
        }
        printHelp(about ? cli::commandHelp(*about) : cli::overviewHelp());
        return cli::kSuccess;
    }
    const cli::CliCommand* command = cli::findCommand(name);
    if (!command) {
        cli::printErr(QStringLiteral("tarvors-cli: nie ma polecenia „%1”\n").arg(name) + kMoreHelp);
        return cli::kUsage;
    }
    const int code = runCommand(*command, words);
    if (fb::attachesLeftBehind() > 0) {
        // A server went silent half way through an attach: the client library's clean-up would
        // wait for it for ever. The command's own connections are closed already.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

int main(int argc, char** argv)
{
    holdClosedStandardDescriptors();
    // An ordinary user's embedded engine cannot use the server package's lock folder.
    core::restartWithOwnEngineLockFolder(argv);
    // Before TR.ini's password or the installation's defaults are read.
    core::keepSecretsOutOfDumps();
    watchTerminationSignals();

    // Painting PDFs and charts needs Qt's fonts, so a GUI application, but never a display: the
    // offscreen platform whatever DISPLAY says (a display out of reach would end every command).
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt wants a private runtime folder and complains on every start without one.
    core::ensurePrivateRuntimeFolder();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromUtf8(core::kAppTitle));
    core::installQtTranslations(app);

    int code = cli::kFailure;
    try {
        code = run(app);
    } catch (const cli::OutputFailed& e) {
        cli::printErr(QStringLiteral("tarvors-cli: ") + QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        code = cli::kFailure;
    }
    // What was written must have arrived: the last flush and the close of stdout are checked too.
    if (!cli::closeOutput())
        code = cli::kFailure;
    return code;
}
