// tarvors-cli: the program's main jobs without a window, on the same settings and code.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <exception>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "cli/Commands.h"
#include "core/Formats.h"
#include "core/Progress.h"
#include "fb/Fb.h"

namespace {

void printUsage(QTextStream& out)
{
    out << "usage: tarvors-cli COMMAND [ARGS]\n\ncommands:\n";
    for (const cli::CliCommand& c : cli::commands())
        out << "  " << c.usage << "\n";
    out << "\nSettings come from TR.ini in the program folder (TARVORS_HOME overrides it).\n";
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

} // namespace

int main(int argc, char** argv)
{
    watchTerminationSignals();

    // Printing to PDF needs a GUI application; without a display use the offscreen platform.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder and complains on every start without one.
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
        if (QDir().mkpath(QString::fromLocal8Bit(dir))) {
            QFile::setPermissions(QString::fromLocal8Bit(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            setenv("XDG_RUNTIME_DIR", dir.constData(), 1);
        }
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromUtf8(core::kAppTitle));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        printUsage(err);
        return 2;
    }
    const QString name = args.first();
    if (name == QLatin1String("help") || name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printUsage(out);
        return 0;
    }
    const auto& all = cli::commands();
    const auto it = std::find_if(all.begin(), all.end(), [&](const cli::CliCommand& c) { return name == QLatin1String(c.name); });
    if (it == all.end()) {
        err << "tarvors-cli: unknown command '" << name << "'\n\n";
        printUsage(err);
        return 2;
    }
    try {
        return it->run(args.mid(1));
    } catch (const core::Cancelled&) {
        const int signo = receivedSignal.load();
        err << "\ntarvors-cli " << name << ": przerwano (" << signalName(signo)
            << "); praca nie została dokończona, niezatwierdzone zmiany wycofano\n";
        return 128 + signo;
    } catch (const cli::UsageError& e) {
        err << "tarvors-cli " << name << ": " << e.message << "\nusage: tarvors-cli " << it->usage << "\n";
        return 2;
    } catch (const fb::Error& e) {
        err << "tarvors-cli " << name << ": " << e.message() << "\n";
    } catch (const std::exception& e) {
        err << "tarvors-cli " << name << ": " << QString::fromUtf8(e.what()) << "\n";
    }
    return 1;
}
