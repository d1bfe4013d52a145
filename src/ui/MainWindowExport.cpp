// The XML report file and the printed summary.
#include <QTabWidget>

#include "check/ReportCheck.h"
#include "export/XmlReport.h"
#include "period/PeriodData.h"
#include "print/Summary.h"
#include "ui/FindingsDialog.h"
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onZapisClicked()
{
    widgetsToSheet();
    // The check comes first: with anything found the user sees it and decides.
    std::vector<check::Finding> findings = check::checkShownPeriod(session_, shown_);
    if (!findings.empty()) {
        FindingsDialog dialog(std::move(findings), this);
        if (dialog.exec() != QDialog::Accepted) {
            if (!dialog.pickedField().isEmpty())
                showField(dialog.pickedField());
            return;
        }
    }
    // Everything is read before the file is touched: a database error leaves the old file alone.
    const core::ReportValues values = period::reportValues(session_, shown_);
    prompter().information(xmlexport::writeXml(values, xmlexport::reportFilePath(session_.folders.exportDir)));
}

void MainWindow::onDrukClicked()
{
    widgetsToSheet();
    reportViewer_(print::buildSummary(period::reportValues(session_, shown_, period::Sources::Stored)), false);
}

void MainWindow::showField(const QString& name)
{
    QWidget* field = widget(name);
    if (!field)
        return;
    for (QWidget* w = field; w; w = w->parentWidget()) {
        const int tab = tabs_->indexOf(w);
        if (tab >= 0) {
            tabs_->setCurrentIndex(tab);
            break;
        }
    }
    activateWindow();
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace ui
