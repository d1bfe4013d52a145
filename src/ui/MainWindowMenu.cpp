// Menu items of the database: the component dictionary load, the schema upgrade and the
// portfolio's history.
#include <QFileDialog>

#include <algorithm>

#include "data/DictionaryLoad.h"
#include "data/History.h"
#include "data/Movement.h"
#include "data/ReadSnapshot.h"
#include "data/Upgrade.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"
#include "ui/MovementWindow.h"

namespace ui {

// The group list of a period already shown is not refreshed: the new dictionary is seen the
// next time a period is shown.
void MainWindow::onWczytClicked()
{
    data::loadDictionaryInteractive(
        session_, prompter(),
        [this] {
            // The dialog opens where the update check keeps the downloaded Slownik.txt.
            return QFileDialog::getOpenFileName(this, QStringLiteral("Wczytanie słownika składników"),
                                                session_.folders.dataDir);
        },
        [this](const QString& path) {
            // Read and stored on the worker thread: a large file leaves the window responsive.
            bool loaded = false;
            setBusy(true);
            try {
                runOffUiThread(
                    [&](core::Progress& progress, core::Prompter& boxes) {
                        loaded = data::loadDictionary(session_, boxes, path, &progress);
                    },
                    false);
            } catch (...) {
                setBusy(false);
                throw;
            }
            setBusy(false);
            return loaded;
        });
}

// Figures of a period already shown are not reloaded; the user opens the period again.
void MainWindow::onInstalacjaClicked()
{
    data::runUpgrade(session_, &prompter());
}

// Read afresh each time, so that a period imported or saved meanwhile is in it; one window is
// reused while it stays open.
void MainWindow::onHistoriaClicked()
{
    if (!session().db.ksuConnected()) {
        prompter().warning(QStringLiteral("Brak połączenia z bazą danych sprawozdań: historii portfela nie można "
                                          "pokazać."),
                           QStringLiteral("Historia portfela"));
        return;
    }
    std::vector<data::PeriodHistory> periods;
    {
        const data::ReadSnapshot snapshot(session().db); // every table from one committed state
        periods = data::readHistory(session().db.reporting());
    }
    auto* window = findChild<HistoryWindow*>(QStringLiteral("HistoriaPortfela"), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new HistoryWindow(prompter(), session().folders.exportDir, this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &HistoryWindow::movementRequested, this, &MainWindow::onPrzeplywyClicked);
    }
    window->setPeriods(std::move(periods));
    window->show();
    window->raise();
    window->activateWindow();
}

// The periods with a register in date order, read afresh; the movement is read when two are chosen.
void MainWindow::onPrzeplywyClicked()
{
    if (!session().db.ksuConnected()) {
        prompter().warning(QStringLiteral("Brak połączenia z bazą danych sprawozdań: przepływów nie można pokazać."),
                           QStringLiteral("Przepływy między okresami"));
        return;
    }
    std::vector<MovementPeriod> periods;
    {
        const data::ReadSnapshot snapshot(session().db);
        fb::Transaction& tr = session().db.reporting();
        const std::vector<int> withRegister = data::periodsWithRegister(tr);
        for (const data::PeriodHistory& p : data::readHistory(tr))
            if (std::find(withRegister.begin(), withRegister.end(), p.idOk) != withRegister.end())
                periods.push_back({p.idOk, p.label()});
    }
    auto* window = findChild<MovementWindow*>(QStringLiteral("PrzeplywyOkresow"), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new MovementWindow(
            prompter(), session().folders.exportDir,
            [this](int a, int b) {
                const data::ReadSnapshot snapshot(session().db); // both registers from one committed state
                return data::readMovement(session().db.reporting(), a, b);
            },
            this);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->setPeriods(std::move(periods));
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace ui
