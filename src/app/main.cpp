#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Prog 1.16.5");
    QMainWindow w;
    w.setWindowTitle("Opis Struktur danych");
    w.show();
    return app.exec();
}
