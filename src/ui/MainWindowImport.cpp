// bb_zdane: the import run.
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onZdaneClicked() {}

} // namespace ui
