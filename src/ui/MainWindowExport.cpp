// The XML report file and the printed summary.
#include "export/XmlReport.h"
#include "period/PeriodData.h"
#include "print/Summary.h"
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onZapisClicked()
{
    widgetsToSheet();
    // Everything is read before the file is touched: a database error leaves the old file alone.
    const core::ReportValues values = period::reportValues(session_, shown_);
    prompter().information(xmlexport::writeXml(values, xmlexport::reportFilePath(session_.folders.exportDir)));
}

void MainWindow::onDrukClicked()
{
    widgetsToSheet();
    reportViewer_(print::buildSummary(period::reportValues(session_, shown_, period::Sources::Stored)), false);
}

} // namespace ui
