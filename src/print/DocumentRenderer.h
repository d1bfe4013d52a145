// Rendering of a document (header lines plus a grid of text cells) as a printed report: A4
// landscape, a bold title block with the header lines, then the grid as a framed table whose first
// row is green and centred. The same pages go to a PDF file, a printer or a print preview.
#pragma once

#include <functional>

#include <QFont>
#include <QPageLayout>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

#include "core/Document.h"

class QPainter;
class QPagedPaintDevice;

class QIODevice;

namespace print {

// Measures are report units of 1/96 inch.
inline constexpr double kUnitsPerInch = 96.0;

class DocumentRenderer {
public:
    // errorReport selects the taller title block of the import error report. The document must
    // outlive the renderer; the pages are laid out for the printable area of the given layout.
    DocumentRenderer(const core::Document& doc, bool errorReport, const QPageLayout& layout = pageLayout());

    // A4 landscape with 10 mm margins on all four sides.
    static QPageLayout pageLayout();
    static QFont titleFont();
    static QFont cellFont();

    // The printable area (inside the margins) in report units.
    QSizeF pageSize() const { return page_; }
    int pageCount() const { return pages_.size(); }
    const QVector<double>& columnWidths() const { return columnWidths_; }
    const QVector<double>& rowHeights() const { return rowHeights_; }

    // Paints one page (0-based). The painter's coordinates are report units with the origin at the
    // top-left corner of the printable area.
    void paintPage(QPainter& painter, int page) const;

    // Paints every page on the device, which must have the page layout this renderer was made for.
    // Returns false when the device cannot be painted on.
    // `betweenPages` is called before each page (an import's stop is heard there).
    bool render(QPagedPaintDevice& device, const std::function<void()>& betweenPages = {}) const;

private:
    struct Placed {
        int index; // title line
        double top;
    };
    struct Page {
        int columnGroup = 0;
        QVector<Placed> titleLines;
        int firstRow = 0; // grid rows [firstRow, endRow), the first at rowsTop
        int endRow = 0;
        double rowsTop = 0;
    };
    struct CellLines; // one cell's lines as printed, with their widths
    class Glyphs; // measured widths and glyphs of the cell font's characters

    // The cells are not kept here: a report of hundreds of thousands of rows would be held twice.
    // Widths and heights are measured in one pass over the document; painting a page lays its
    // cells out again, the same way.
    void lineUp(int column, int row, CellLines& cell) const;
    void measureColumns();
    void measureRows();
    double titleWidth() const;
    void layOutTitle();
    void paginate();

    const core::Document& doc_;
    bool errorReport_;
    QSizeF page_;
    double titleLineHeight_ = 0;
    double cellLineHeight_ = 0;
    double cellBaseline_ = 0; // from the top of a line box
    QStringList titleLines_; // wrapped to the title box width
    QVector<double> columnWidths_;
    QVector<double> rowHeights_;
    QVector<QPair<int, int>> columnGroups_; // [first, last] columns that fit side by side
    QVector<Page> pages_;
    std::shared_ptr<Glyphs> cellGlyphs_;
};

// Lays the document out for the device's own page layout and paints it (print preview, printer).
bool renderDocument(const core::Document& doc, bool errorReport, QPagedPaintDevice& device);

// Writes the document as a PDF file without any dialog. The file is written beside its final name,
// checked on the disk and renamed over it, so a failure (a full disk included) leaves an earlier
// file byte for byte; a missing parent folder is created. Throws std::runtime_error with a message
// for the user on failure. The pages are laid out as given (A4 landscape unless told otherwise).
void writePdf(const core::Document& doc, bool errorReport, const QString& filePath,
              const QPageLayout& layout = DocumentRenderer::pageLayout());

// Paints the document as PDF into an open device; throws std::runtime_error when painting fails.
// `betweenPages` is called before each page; what it throws ends the painting.
void writePdf(const core::Document& doc, bool errorReport, QIODevice& device,
              const std::function<void()>& betweenPages = {});

// The PDF file of an import: exportDir/IMP_<start>_<end>.pdf.
QString importPdfPath(const QString& exportDir, const QString& startText, const QString& endText);

} // namespace print
