// The modal print preview of a document (import error report, printed summary): printing, PDF
// export and page set-up happen from it.
#pragma once

class QWidget;

namespace core {
class Document;
}
namespace data {
struct Session;
}

namespace ui {

// Shows the document at 100 % zoom and returns when the user closes the preview.
void showReportPreview(const core::Document& doc, bool errorReport, QWidget* parent);

// Points the session's report hook at the preview, with the given window as its parent.
void installReportPreview(data::Session& session, QWidget* parent);

} // namespace ui
