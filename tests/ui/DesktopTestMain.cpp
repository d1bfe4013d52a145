// The window tests of the program as the user gets it: set up as main() sets it up (Qt's Polish
// texts), on a 1366 x 768 screen, the smallest the window must fit.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "ui/ErrorDisplay.h"
#include "ui/ProgramSetup.h"

int main(int argc, char** argv)
{
    const QString config = QDir::temp().filePath(QStringLiteral("tarvors-ekran-1366x768.json"));
    QFile f(config);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(R"({"screens": [{"name": "ekran", "x": 0, "y": 0, "width": 1366, "height": 768,
                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    ui::Application app(argc, argv);
    ui::setUpApplication(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
