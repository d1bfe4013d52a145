/*
 * Runs poppler's pdftotext, pdfinfo and pdffonts as child processes so tests can read the text,
 * page count and fonts of a PDF that was written. It also paints one page of a DocumentRenderer
 * into an image. Every PDF helper goes through runTool, so a failed or missing tool gives empty
 * text and a page count of -1 rather than an error.
 */
#include "PrintTestSupport.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

#include "print/DocumentRenderer.h"

namespace printtest {

ToolResult runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    ToolResult r;
    // If the program does not finish within 60 s, crashes, or cannot start, the default result is
    // returned: exitCode -1 and empty output. Standard error is never read.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

QString pdfText(const QString& pdf, int first, int last)
{
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    // A first page of 0 or less means the whole file, and last is then ignored. The trailing "-"
    // sends the text to standard output.
    if (first > 0)
        args << QStringLiteral("-f") << QString::number(first) << QStringLiteral("-l") << QString::number(last);
    args << pdf << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), args).out;
}

QStringList pdfLines(const QString& pdf, int first, int last)
{
    return pdfText(pdf, first, last).split(QLatin1Char('\n'));
}

QString pdfInfo(const QString& pdf)
{
    return runTool(QStringLiteral("pdfinfo"), {pdf}).out;
}

int pdfPageCount(const QString& pdf)
{
    // pdfinfo prints a line such as "Pages:          3". Without that line, for example when
    // pdfinfo failed, the result is -1.
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo(pdf));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfFonts(const QString& pdf)
{
    return runTool(QStringLiteral("pdffonts"), {pdf}).out;
}

int lineIndex(const QStringList& lines, const QString& needle, int from)
{
    for (int i = std::max(from, 0); i < lines.size(); ++i) {
        if (lines[i].contains(needle))
            return i;
    }
    return -1;
}

QImage pageImage(const print::DocumentRenderer& renderer, int page, double scale)
{
    // The page is rounded up to whole pixels. For example, a width of 100.4 units at scale 1 gives
    // 101 pixels. The painter is then scaled so the renderer paints in its own units.
    const QSizeF size = renderer.pageSize() * scale;
    QImage image(int(std::ceil(size.width())), int(std::ceil(size.height())), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    renderer.paintPage(painter, page);
    painter.end();
    return image;
}

} // namespace printtest
