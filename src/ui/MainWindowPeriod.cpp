// Opening a period for editing and Save all.
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onEdycjaClicked() {}

// Not written yet: stores nothing. The exit paths and bb_zapisw already call it.
void MainWindow::saveAll() {}

} // namespace ui
