// Opening a period for editing and Save all.
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "period/PeriodData.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"

namespace ui {

void MainWindow::onEdycjaClicked()
{
    const QString odmc = combo(QStringLiteral("cb_odmc"))->currentText();
    const QString odrok = combo(QStringLiteral("cb_odrok"))->currentText();
    const QString domc = combo(QStringLiteral("cb_domc"))->currentText();
    const QString dorok = combo(QStringLiteral("cb_dorok"))->currentText();

    const std::optional<core::Period> picked = core::Period::fromSelection(odmc, odrok, domc, dorok);
    setBusy(true);
    period::OpenOutcome outcome;
    try {
        // Read on the worker thread; the window is filled on this one before the message that
        // the period can be edited.
        runOffUiThread(
            [&](core::Progress& progress, core::Prompter& boxes) {
                outcome = period::openPeriod(session_, shown_, picked, boxes, &progress, [this] {
                    onUiThread([this] {
                        sheetToWidgets();
                        showPeriodCaptions();
                        refreshGroupList();
                        componentGrid()->setRowCount(0);
                        numeric(QStringLiteral("JvValidateEdit7"))->clearValue();
                        refreshSourcesGrid();
                        enterEditMode();
                    });
                });
            },
            false);
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
    // The opening empties the group pick whatever its outcome.
    if (outcome != period::OpenOutcome::Opened && !combo(QStringLiteral("cb_grupa"))->currentText().isEmpty())
        combo(QStringLiteral("cb_grupa"))->setEditText(QString());
    if (outcome == period::OpenOutcome::BadSelection)
        return;
    widget<QLineEdit>(QStringLiteral("e_nazwa_inst"))->setFocus();
}

void MainWindow::saveAll()
{
    period::saveAll(session_, shown_, prompter());
}

} // namespace ui
