// GoogleTest with a QApplication on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Prog 1.16.5"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
