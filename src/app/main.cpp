// The GUI: no arguments (--help and --version answer without a window); the main window owns the
// run's session and starts the connection step when first shown.
#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app/TestControl.h"
#include "core/Formats.h"
#include "core/ProcessSafety.h"
#include "data/ProgramFolders.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "ui/ErrorDisplay.h"
#include "ui/MainWindow.h"
#include "ui/ProgramSetup.h"
#include "ui/ReportPreview.h"

namespace {

// How long the end of the program waits for the connection step's worker.
constexpr int kWorkerGraceMs = 2000;
// After a termination signal the process ends by this time whatever it is doing.
constexpr int kSignalDeadlineMs = 6000;

// Lines of at most 80 columns: a terminal of any size shows them.
const char* const kHelp = "Użycie: tarvors [--help | --version]\n"
                          "\n"
                          "Program TarvoRS z oknem: przygotowuje okresowe sprawozdanie funduszu\n"
                          "pożyczkowego z danych programu Tarvo (import okresu, przegląd i poprawki\n"
                          "na pięciu zakładkach, wydruk danych, plik XML sprawozdania). Nie przyjmuje\n"
                          "argumentów; połączenia z bazami danych ustawia plik TR.ini. Te same prace\n"
                          "bez okna wykonuje tarvors-cli.\n"
                          "\n"
                          "Opcje:\n"
                          "  -h, --help       wyświetla tę pomoc i kończy program\n"
                          "  -v, --version    wyświetla wersję programu i kończy program\n"
                          "\n"
                          "Sygnały SIGTERM i SIGINT zamykają okno bez pytań, kod wyjścia 0.\n"
                          "Więcej: man tarvors\n";

// "--help" or "--version" anywhere before "--" is answered on stdout without a window (and
// without a display); the exit code, or -1 to start the program.
int answerInformationOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        std::string text;
        if (arg == "--help" || arg == "-h")
            text = kHelp;
        else if (arg == "--version" || arg == "-v")
            text = std::string("tarvors ") + (std::strrchr(core::kAppTitle, ' ') + 1) + "\n";
        else
            continue;
        errno = 0;
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        const bool closed = std::fclose(stdout) == 0;
        if (written && closed)
            return 0;
        std::fprintf(stderr, "tarvors: Nie można zapisać na standardowe wyjście: %s\n",
                     std::strerror(errno ? errno : EIO));
        return 1;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int answered = answerInformationOptions(argc, argv); answered >= 0)
        return answered;
    // An ordinary user's embedded engine cannot use the server package's lock folder.
    core::restartWithOwnEngineLockFolder(argv);
    // Before TR.ini's password or the installation's defaults are read; and a runtime folder that
    // is the user's own, so that Qt never adopts one of its choosing.
    core::keepSecretsOutOfDumps();
    core::ensurePrivateRuntimeFolder();

    // Before the first attach: SIGINT and SIGTERM come to us through a pipe, the client library's
    // handler (which shuts the connections down under the program's feet) is replaced.
    const int signalPipe = fb::takeOverTerminationSignals();
    fb::setTerminationDeadline(kSignalDeadlineMs, [](int) { return 0; });

    ui::Application app(argc, argv);
    ui::setUpApplication(app);

    data::Session session;
    session.folders = data::ProgramFolders::locate();
    ui::MainWindow window(session);
    // The program ends with the main window, whatever other window is still open.
    QObject::connect(&window, &ui::MainWindow::programEnding, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    // A termination signal (logout, kill, Ctrl+C) ends the program like closing it, without the
    // questions, in whatever state it is: open boxes close, long work stops at its next pulse, the
    // update check aborts. Exit code 0.
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (signalPipe >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(signalPipe, QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &window, [&window, signalPipe] {
            char bytes[16];
            while (::read(signalPipe, bytes, sizeof bytes) > 0) {
            }
            window.stopWork();
            // Every event loop of this thread ends, the nested ones (a box, a pulse) included.
            QCoreApplication::exit(0);
        });
    }
    app::installTestControlIfRequested(window);

    window.showNormal();
    window.showMaximized();
    const int code = app.exec();
    window.stopWork();
    if (!window.finishConnectionStep(kWorkerGraceMs) || fb::attachesLeftBehind() > 0) {
        // The worker is stuck in a database call (a server that accepts and never answers) and
        // cannot be joined, or an attach given up still waits in the client library, whose
        // clean-up would wait for it: end without it; the system closes the connections and file
        // locks.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    // The window, then the session: both databases are detached here.
    return code;
}
