// The GUI: no arguments; the main window owns the run's session and starts the connection step
// when first shown.
#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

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

} // namespace

int main(int argc, char** argv)
{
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
