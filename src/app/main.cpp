// The GUI: no arguments; the main window owns the run's session and starts the connection step
// when first shown.
#include <QApplication>

#include "data/ProgramFolders.h"
#include "data/Session.h"
#include "fb/Fb.h"
#include "ui/ErrorDisplay.h"
#include "ui/MainWindow.h"
#include "ui/ProgramSetup.h"
#include "ui/ReportPreview.h"

int main(int argc, char** argv)
{
    ui::Application app(argc, argv);
    ui::setUpApplication(app);

    data::Session session;
    session.folders = data::ProgramFolders::locate();
    ui::MainWindow window(session);
    ui::installReportPreview(session, &window);
    // The program ends with the main window, whatever other window is still open.
    QObject::connect(&window, &ui::MainWindow::programEnding, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // SIGTERM (a logout, kill) ends the program like closing it, without the questions.
    fb::handleTerminationSignals([&app] { QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection); });
    window.showNormal();
    window.showMaximized();
    return app.exec();
}
