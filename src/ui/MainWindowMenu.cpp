// Menu items of the database: the component dictionary load and the schema upgrade.
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onWczytClicked() {}

void MainWindow::onInstalacjaClicked() {}

} // namespace ui
