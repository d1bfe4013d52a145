// The GUI: no arguments; the main window owns the run's session and starts the connection step
// when first shown.
#include <QApplication>

#include "core/Formats.h"
#include "data/Session.h"
#include "data/Settings.h"
#include "fb/Fb.h"
#include "ui/ErrorDisplay.h"
#include "ui/MainWindow.h"
#include "ui/ReportPreview.h"

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(core::kAppTitle));

    data::Session session;
    session.homeDir = data::homeDir();
    ui::MainWindow window(session);
    ui::installReportPreview(session, &window);
    // The program ends with the main window, whatever other window is still open.
    QObject::connect(&window, &ui::MainWindow::programEnding, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // SIGTERM (a logout, kill) ends the program like closing it, without the questions.
    fb::handleTerminationSignals([&app] { QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection); });
    window.showMaximized();
    return app.exec();
}
