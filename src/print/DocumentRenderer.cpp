#include "print/DocumentRenderer.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLineF>
#include <QMarginsF>
#include <QPageSize>
#include <QPaintEngine>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "core/AtomicFile.h"
#include "core/Formats.h"

namespace print {

namespace {

// clang-format off
constexpr double kTitleLeft        = 18.9;
constexpr double kTitleTop         = 17.9;
constexpr double kTitleWidth       = 1016.69;
constexpr double kTitleGapX        = 2.0;
constexpr double kTitleGapY        = 1.0;
// Title band heights; the table starts below the band. The title box inside it (105.83 and
// 155.16 high) has no frame, so only its position and width show.
constexpr double kReportBand       = 117.17;   // import report document and printed summary
constexpr double kErrorBand        = 199.83;   // import error report
constexpr double kTableLeft        = 11.34;
constexpr double kMinColumn        = 30.0;
constexpr double kMaxColumn        = 200.0;
constexpr double kCellGap          = 3.0;
constexpr double kFrameWidth       = 1.0;
const QColor     kHeadingColour(192, 220, 192);
// clang-format on

QFont arialFont(int pixelSize, bool bold)
{
    // Arial itself is rarely installed on Linux; its metric twins keep the layout the same.
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                   QStringLiteral("Helvetica")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    // Unhinted advances are the same on screen, printer and PDF, so measured widths hold everywhere;
    // without kerning a text's width is the sum of its characters' (see TextMeasure).
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

// "\r" (and "\n", "\r\n") inside a text starts a new line.
QStringList paragraphs(const QString& text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return {text};
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// The same lines as views into the text, without copying it.
template <class Line>
void forEachParagraph(QStringView text, Line line)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        line(text.sliced(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    line(text.sliced(start));
}

// Texts are printed literally: a tab is a blank like any other. Left to the text engine it would
// jump to a tab stop, and a line drawn at a point loses everything after it.
QString literal(const QString& text)
{
    if (!text.contains(QLatin1Char('\t')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

// Breaks each paragraph into lines no wider than width (at word boundaries where possible).
QStringList wrapText(const QString& text, const QFont& font, double width)
{
    QStringList out;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetricsF fm(font);
    for (const QString& para : paragraphs(text)) {
        // Most cells fit their column; a text layout is only needed to break a long one.
        if (para.isEmpty() || fm.horizontalAdvance(para) <= width) {
            out << para;
            continue;
        }
        QTextLayout layout(para, font);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << para.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        // The blank at a wrap point belongs to no line; it would push right-aligned text inwards.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            while (lines[i].size() > 1 && lines[i].back().isSpace())
                lines[i].chop(1);
        }
        out << lines;
    }
    return out;
}

// Characters that the font draws as one glyph each with its plain advance, whatever stands beside
// them: no ligatures, marks or invisible characters (compared with QTextLayout for Liberation Sans).
// Lines made of them are drawn from a table instead of being shaped again for every cell.
bool plainChar(char16_t c)
{
    return (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0x250 && c != 0xad) || (c >= 0x2010 && c < 0x2028)
           || (c >= 0x2030 && c < 0x205f) || c == 0x20ac || c == 0x2116;
}

} // namespace

// Text widths by summing cached character advances: a report of tens of thousands of cells would
// otherwise shape every text once more only to measure it. The same table gives the glyphs that
// paint a line, so a page's cells go to the device as one glyph run.
class DocumentRenderer::Glyphs {
public:
    explicit Glyphs(const QFont& font) : fm_(font), raw_(QRawFont::fromFont(font)) {}

    double width(QStringView text)
    {
        double w = 0;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c < low_.size() && low_[c].known) {
                w += low_[c].width;
                continue;
            }
            if (ch.isSurrogate() || ch.isMark())
                return fm_.horizontalAdvance(text.toString()); // shaping matters here
            w += entry(c).width;
        }
        return w;
    }

    // Appends the glyphs of a line whose base line starts at origin. False, with nothing appended,
    // when the line has a character that needs shaping.
    bool append(QStringView line, QPointF origin, QVector<quint32>& glyphs, QVector<QPointF>& positions) const
    {
        const qsizetype start = glyphs.size();
        double x = origin.x();
        for (const QChar ch : line) {
            const Entry* e = find(ch.unicode());
            if (!e || e->glyph == 0) {
                glyphs.resize(start);
                positions.resize(start);
                return false;
            }
            glyphs.append(e->glyph);
            positions.append(QPointF(x, origin.y()));
            x += e->advance;
        }
        return true;
    }

    const QRawFont& rawFont() const { return raw_; }

private:
    struct Entry {
        double width = 0; // for layout, as QFontMetricsF measures the character
        double advance = 0; // for painting, as the shaper places the glyph
        quint32 glyph = 0; // 0: the character is shaped with its line
        bool known = false;
    };

    Entry& entry(char16_t c)
    {
        Entry& e = c < low_.size() ? low_[c] : high_[c];
        if (e.known)
            return e;
        e.known = true;
        e.width = fm_.horizontalAdvance(QChar(c));
        if (plainChar(c) && raw_.isValid()) {
            const QList<quint32> g = raw_.glyphIndexesForString(QString(QChar(c)));
            if (g.size() == 1 && g[0] != 0) {
                e.glyph = g[0];
                e.advance = raw_.advancesForGlyphIndexes(g).value(0).x();
            }
        }
        return e;
    }

    const Entry* find(char16_t c) const
    {
        if (c < low_.size())
            return low_[c].known ? &low_[c] : nullptr;
        const auto it = high_.constFind(c);
        return it == high_.cend() ? nullptr : &*it;
    }

    QFontMetricsF fm_;
    QRawFont raw_;
    std::array<Entry, 0x250> low_{}; // Latin, where nearly every cell's characters are
    QHash<char16_t, Entry> high_;
};

QPageLayout DocumentRenderer::pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

QFont DocumentRenderer::titleFont()
{
    return arialFont(13, true);
}
QFont DocumentRenderer::cellFont()
{
    return arialFont(9, false);
}

DocumentRenderer::DocumentRenderer(const core::Document& doc, bool errorReport, const QPageLayout& layout)
    : doc_(doc), errorReport_(errorReport)
{
    // Millimetres: the paint rectangle in points is rounded to whole points.
    const QRectF mm = layout.paintRect(QPageLayout::Millimeter);
    page_ = QSizeF(mm.width() * kUnitsPerInch / 25.4, mm.height() * kUnitsPerInch / 25.4);
    titleLineHeight_ = QFontMetricsF(titleFont()).lineSpacing();
    const QFontMetricsF cellMetrics(cellFont());
    cellLineHeight_ = cellMetrics.lineSpacing();
    cellBaseline_ = cellMetrics.leading() / 2 + cellMetrics.ascent();
    cellGlyphs_ = std::make_shared<Glyphs>(cellFont());
    layOutTitle();
    measureColumns();
    measureRows();
    paginate();
}

double DocumentRenderer::titleWidth() const
{
    // A page set up narrower than A4 landscape (from the preview) keeps the title on the paper.
    return std::min(kTitleWidth, page_.width() - kTitleLeft);
}

void DocumentRenderer::layOutTitle()
{
    titleLines_.clear();
    const QFont font = titleFont();
    for (const QString& line : doc_.headerLines())
        titleLines_ << wrapText(literal(line), font, titleWidth() - 2 * kTitleGapX);
}

// One cell's lines as printed: its paragraphs, or, when one is wider than the column, the text
// broken to fit. The lines are views into the document, or into the texts kept here for it.
struct DocumentRenderer::CellLines {
    QVarLengthArray<QStringView, 4> lines;
    QVarLengthArray<double, 4> widths; // of each line
    QString literal; // the text with its tabs as blanks, when it has any
    QStringList wrapped;
};

void DocumentRenderer::lineUp(int column, int row, CellLines& cell) const
{
    cell.lines.clear();
    cell.widths.clear();
    QStringView text = doc_.cellView(column, row);
    if (text.isEmpty())
        return;
    if (text.contains(QLatin1Char('\t'))) {
        cell.literal = literal(text.toString());
        text = cell.literal;
    }
    Glyphs& measure = *cellGlyphs_;
    // A little slack so that a text measured to fit is not wrapped by rounding.
    const double room = columnWidths_[column] - 2 * kCellGap + 0.5;
    bool fits = true;
    forEachParagraph(text, [&](QStringView para) {
        cell.lines.append(para);
        cell.widths.append(measure.width(para));
        fits = fits && cell.widths.back() <= room;
    });
    if (fits)
        return;
    cell.wrapped = wrapText(text.toString(), cellFont(), room);
    cell.lines.clear();
    cell.widths.clear();
    for (const QString& line : std::as_const(cell.wrapped)) {
        cell.lines.append(line);
        cell.widths.append(measure.width(line));
    }
}

void DocumentRenderer::measureColumns()
{
    Glyphs& measure = *cellGlyphs_;
    const int columns = doc_.columnCount();
    columnWidths_ = QVector<double>(columns, kMinColumn);
    QString withBlanks;
    for (int r = 0; r < doc_.rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            QStringView text = doc_.cellView(c, r);
            if (text.isEmpty())
                continue;
            if (text.contains(QLatin1Char('\t'))) {
                withBlanks = literal(text.toString());
                text = withBlanks;
            }
            forEachParagraph(text, [&](QStringView para) {
                const double w = measure.width(para);
                columnWidths_[c] = std::max(columnWidths_[c], std::min(w + 2 * kCellGap, kMaxColumn));
            });
        }
    }
}

void DocumentRenderer::measureRows()
{
    const int columns = doc_.columnCount();
    rowHeights_.resize(doc_.rowCount());
    CellLines cell;
    for (int r = 0; r < doc_.rowCount(); ++r) {
        qsizetype lines = 1;
        for (int c = 0; c < columns; ++c) {
            lineUp(c, r, cell);
            lines = std::max(lines, cell.lines.size());
        }
        rowHeights_[r] = int(lines) * cellLineHeight_ + 2 * kCellGap;
    }
}

void DocumentRenderer::paginate()
{
    // Columns that do not fit beside each other continue on further pages, all rows again.
    columnGroups_.clear();
    const double available = page_.width() - kTableLeft;
    int first = 0;
    double width = 0;
    for (int c = 0; c < columnWidths_.size(); ++c) {
        if (c > first && width + columnWidths_[c] > available) {
            columnGroups_.append({first, c - 1});
            first = c;
            width = 0;
        }
        width += columnWidths_[c];
    }
    if (!columnWidths_.isEmpty())
        columnGroups_.append({first, int(columnWidths_.size()) - 1});

    pages_.clear();
    const double height = page_.height();
    Page page;
    double y = 0;
    auto newPage = [&](int group) {
        pages_.append(page);
        page = Page();
        page.columnGroup = group;
        y = 0;
    };

    // The title block is printed once, on the first page. It grows with its lines rather than
    // cutting them off, and a list longer than a page goes on over the following pages.
    const double band = errorReport_ ? kErrorBand : kReportBand;
    double ty = kTitleTop + kTitleGapY;
    bool titleBroken = false;
    for (int i = 0; i < titleLines_.size(); ++i) {
        if (ty + titleLineHeight_ > height && !page.titleLines.isEmpty()) {
            newPage(0);
            ty = 0;
            titleBroken = true;
        }
        page.titleLines.append({i, ty});
        ty += titleLineHeight_;
    }
    y = titleBroken ? ty + kCellGap : std::max(band, ty + kTitleGapY);

    for (int g = 0; g < columnGroups_.size(); ++g) {
        if (g > 0)
            newPage(g);
        for (int r = 0; r < rowHeights_.size(); ++r) {
            const bool pageHasContent = page.endRow > page.firstRow || !page.titleLines.isEmpty();
            if (y + rowHeights_[r] > height && pageHasContent)
                newPage(g);
            if (page.endRow == page.firstRow) {
                page.firstRow = r;
                page.rowsTop = y;
            }
            page.endRow = r + 1;
            y += rowHeights_[r];
        }
    }
    pages_.append(page);
}

void DocumentRenderer::paintPage(QPainter& painter, int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= pages_.size())
        return;
    const Page& page = pages_[pageIndex];
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);

    painter.setPen(Qt::black);
    painter.setFont(titleFont());
    for (const Placed& t : page.titleLines) {
        const QRectF r(kTitleLeft + kTitleGapX, t.top, titleWidth() - 2 * kTitleGapX, titleLineHeight_);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, titleLines_[t.index]);
    }

    if (!columnGroups_.isEmpty()) {
        const auto [firstColumn, lastColumn] = columnGroups_[page.columnGroup];
        painter.setFont(cellFont());
        double tableRight = kTableLeft;
        for (int c = firstColumn; c <= lastColumn; ++c)
            tableRight += columnWidths_[c];
        // The PDF and raster engines take a page's cells as one glyph run: no shaping per cell, and
        // one text object per page in the PDF. Other devices (the preview's recording) get plain text.
        const QPaintEngine* engine = painter.paintEngine();
        const bool glyphRuns = engine && (engine->type() == QPaintEngine::Pdf || engine->type() == QPaintEngine::Raster)
                               && cellGlyphs_->rawFont().isValid();
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
        QVector<QLineF> frames;
        CellLines cell;
        double top = page.rowsTop;
        for (int row = page.firstRow; row < page.endRow; ++row) {
            const double h = rowHeights_[row];
            const bool heading = row == 0; // the first grid row is the table's heading
            double x = kTableLeft;
            if (heading)
                painter.fillRect(QRectF(kTableLeft, top, tableRight - kTableLeft, h), kHeadingColour);
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const double w = columnWidths_[c];
                lineUp(c, row, cell);
                double ly = top + (h - cell.lines.size() * cellLineHeight_) / 2;
                for (int i = 0; i < cell.lines.size(); ++i) {
                    // Centred in the heading row, right-aligned inside the inner gap elsewhere.
                    const double tx = heading ? x + (w - cell.widths[i]) / 2 : x + w - kCellGap - cell.widths[i];
                    const QPointF at(tx, ly + cellBaseline_);
                    if (!glyphRuns || !cellGlyphs_->append(cell.lines[i], at, glyphs, positions))
                        painter.drawText(at, cell.lines[i].toString());
                    ly += cellLineHeight_;
                }
                x += w;
            }
            frames << QLineF(kTableLeft, top, tableRight, top);
            top += h;
        }
        if (!glyphs.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(cellGlyphs_->rawFont());
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            painter.drawGlyphRun(QPointF(), run);
        }
        // Every cell framed: the row lines above, one line below the page's last row, and the
        // column lines through all rows of the page.
        if (page.endRow > page.firstRow) {
            const double bottom = top;
            frames << QLineF(kTableLeft, bottom, tableRight, bottom);
            double x = kTableLeft;
            frames << QLineF(x, page.rowsTop, x, bottom);
            for (int c = firstColumn; c <= lastColumn; ++c) {
                x += columnWidths_[c];
                frames << QLineF(x, page.rowsTop, x, bottom);
            }
        }
        QPen frame(Qt::black, kFrameWidth);
        frame.setCapStyle(Qt::SquareCap);
        painter.setPen(frame);
        painter.drawLines(frames);
    }
    painter.restore();
}

bool DocumentRenderer::render(QPagedPaintDevice& device, const std::function<void()>& betweenPages) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const double sx = device.logicalDpiX() / kUnitsPerInch;
    const double sy = device.logicalDpiY() / kUnitsPerInch;
    for (int i = 0; i < pages_.size(); ++i) {
        if (betweenPages)
            betweenPages();
        if (i > 0 && !device.newPage()) {
            painter.end();
            return false;
        }
        painter.resetTransform();
        painter.scale(sx, sy);
        paintPage(painter, i);
    }
    return painter.end();
}

bool renderDocument(const core::Document& doc, bool errorReport, QPagedPaintDevice& device)
{
    return DocumentRenderer(doc, errorReport, device.pageLayout()).render(device);
}

namespace {

// Paints the document as PDF into the device; false when painting failed.
bool paintPdf(const core::Document& doc, bool errorReport, QIODevice& device, const QPageLayout& layout,
              const std::function<void()>& betweenPages = {})
{
    QPdfWriter writer(&device);
    writer.setCreator(QString::fromLatin1(core::kAppTitle));
    writer.setTitle(doc.headerLines().value(0));
    writer.setPageLayout(layout);
    return DocumentRenderer(doc, errorReport, writer.pageLayout()).render(writer, betweenPages);
}

} // namespace

void writePdf(const core::Document& doc, bool errorReport, const QString& filePath, const QPageLayout& layout)
{
    // Written beside the target, checked on the disk and only then renamed over it.
    core::AtomicFile file(filePath);
    if (!paintPdf(doc, errorReport, file.device(), layout)) {
        file.flush(); // a write that failed on the disk names its own reason
        const QString text = core::cannotWriteFileText(file.path(), QStringLiteral("błąd tworzenia PDF"));
        file.cancel();
        throw std::runtime_error(text.toStdString());
    }
    file.commit();
}

void writePdf(const core::Document& doc, bool errorReport, QIODevice& device, const std::function<void()>& betweenPages)
{
    if (!paintPdf(doc, errorReport, device, DocumentRenderer::pageLayout(), betweenPages))
        throw std::runtime_error(QStringLiteral("Nie można utworzyć dokumentu PDF.").toStdString());
}

QString importPdfPath(const QString& exportDir, const QString& startText, const QString& endText)
{
    return exportDir + QStringLiteral("/IMP_") + startText + QLatin1Char('_') + endText + QStringLiteral(".pdf");
}

} // namespace print
