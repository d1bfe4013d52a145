// The one main() of the test programs: GoogleTest inside a QApplication on the offscreen
// platform. Built with TARVORS_TEST_PROGRAM_SETUP, the application is set up as the program's
// own main() sets it up (Qt's Polish texts, the error display) on a 1366 x 768 screen, the
// smallest the window must fit.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#ifdef TARVORS_TEST_PROGRAM_SETUP
#include "ui/ErrorDisplay.h"
#include "ui/ProgramSetup.h"
#endif

int main(int argc, char** argv)
{
#ifdef TARVORS_TEST_PROGRAM_SETUP
    const QString config = QDir::temp().filePath(QStringLiteral("tarvors-ekran-1366x768.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(R"({"screens": [{"name": "ekran", "x": 0, "y": 0, "width": 1366, "height": 768,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    ui::Application app(argc, argv);
    ui::setUpApplication(app);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Prog 1.16.5"));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
