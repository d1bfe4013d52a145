// The capital tab: group pick, components and capital sources.
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onGrupaPicked(int) {}

void MainWindow::onDsklClicked() {}

void MainWindow::onUsklClicked() {}

void MainWindow::onDzrodClicked() {}

void MainWindow::onUzrodClicked() {}

void MainWindow::onSourcesDoubleClicked(const QModelIndex&) {}

void MainWindow::onCapitalTabEntered() {}

void MainWindow::refreshSourcesGrid() {}

} // namespace ui
