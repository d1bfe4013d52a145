// The XML report file and the printed summary.
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onZapisClicked() {}

void MainWindow::onDrukClicked() {}

} // namespace ui
