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
    const core::ReportValues values = period::reportValues(session_);
    prompter().information(xmlexport::writeXml(values, xmlexport::reportFilePath(session_.folders.exportDir)));
}

void MainWindow::onDrukClicked()
{
    widgetsToSheet();
    session_.reportDoc = print::buildSummary(period::reportValues(session_, period::Sources::Stored));
    if (session_.showReport)
        session_.showReport(session_.reportDoc, false);
}

} // namespace ui
