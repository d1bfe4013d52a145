// The XML report file and the printed summary.
#include "export/XmlReport.h"
#include "print/Summary.h"
#include "ui/MainWindow.h"

namespace ui {

void MainWindow::onZapisClicked()
{
    widgetsToSheet();
    xmlexport::writeXml(session_, xmlexport::reportFilePath(session_.folders.exportDir));
}

void MainWindow::onDrukClicked()
{
    widgetsToSheet();
    print::buildSummary(session_);
    if (session_.showReport)
        session_.showReport(session_.reportDoc, false);
}

} // namespace ui
