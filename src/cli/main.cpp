// tarvors-cli: the program's main jobs without a window, on the same settings and code.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdlib>
#include <exception>
#include <unistd.h>

#include "cli/Commands.h"
#include "core/Formats.h"
#include "fb/Fb.h"

namespace {

void printUsage(QTextStream& out)
{
    out << "usage: tarvors-cli COMMAND [ARGS]\n\ncommands:\n";
    for (const cli::CliCommand& c : cli::commands())
        out << "  " << c.usage << "\n";
    out << "\nSettings come from TR.ini in the program folder (TARVORS_HOME overrides it).\n";
}

} // namespace

int main(int argc, char** argv)
{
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
