// The modal print preview of a document (import error report, printed summary): printing, PDF
// export and page set-up happen from it.
#pragma once

#include <QString>

class QWidget;

namespace core {
class Document;
}

namespace ui {

// Shows the document at 100 % zoom and returns when the user closes the preview. Its PDF export
// asks for a file name, in exportDir first.
void showReportPreview(const core::Document& doc, bool errorReport, QWidget* parent, const QString& exportDir = {});

// The name of an exported PDF: ".pdf" added when the name has no ending.
QString withPdfEnding(const QString& file);

} // namespace ui
