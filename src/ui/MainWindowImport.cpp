// bb_zdane: the import run. It works on the UI thread; the progress bar repaints between source
// rows and the window is busy, so no other action starts meanwhile.
#include <QComboBox>
#include <QLabel>

#include "import/ImportRun.h"
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onZdaneClicked()
{
    const QString odmc = combo(QStringLiteral("cb_odmc"))->currentText();
    const QString odrok = combo(QStringLiteral("cb_odrok"))->currentText();
    const QString domc = combo(QStringLiteral("cb_domc"))->currentText();
    const QString dorok = combo(QStringLiteral("cb_dorok"))->currentText();

    // The run empties the group pick; the list shows it at once.
    combo(QStringLiteral("cb_grupa"))->setEditText(QString());
    setBusy(true);
    import::ImportOutcome outcome;
    try {
        import::ImportServices services;
        services.prompter = &prompter();
        services.progress = &progress();
        services.showErrorReport = [this](const core::Document& doc) { reportViewer_(doc, true); };
        outcome = import::runImport(session_, shown_, core::Period::fromSelection(odmc, odrok, domc, dorok), services);
    } catch (...) {
        // What the finished steps stored stays, and the window shows it.
        setBusy(false);
        sheetToWidgets();
        throw;
    }
    setBusy(false);
    if (outcome.result != import::ImportResult::New && outcome.result != import::ImportResult::Overwritten)
        return;
    widget<QLabel>(QStringLiteral("spr_imp"))->setText(QString::number(outcome.errorCount));
    sheetToWidgets();
    showPeriodCaptions();
    refreshGroupList();
    refreshSourcesGrid();
    enterEditMode();
}

} // namespace ui
