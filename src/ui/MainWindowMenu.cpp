// Menu items of the database: the component dictionary load and the schema upgrade.
#include <QFileDialog>

#include "data/DictionaryLoad.h"
#include "data/Upgrade.h"
#include "ui/MainWindow.h"

namespace ui {

// The group list of a period already shown is not refreshed: the new dictionary is seen the
// next time a period is shown.
void MainWindow::onWczytClicked()
{
    // The dialog opens where the update check keeps the downloaded Slownik.txt.
    data::loadDictionaryInteractive(session_, prompter(), [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Wczytanie słownika składników"),
                                            session_.folders.dataDir);
    });
}

// Figures of a period already shown are not reloaded; the user opens the period again.
void MainWindow::onInstalacjaClicked()
{
    data::runUpgrade(session_, &prompter());
}

} // namespace ui
