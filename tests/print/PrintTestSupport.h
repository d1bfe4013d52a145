// Helpers of the print tests: poppler's command-line tools on real PDF files, and page images.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace print {
class DocumentRenderer;
}

namespace printtest {

struct ToolResult {
    int exitCode = -1;
    QString out;
};

// Runs a program and returns its exit code and standard output (UTF-8).
ToolResult runTool(const QString& program, const QStringList& args);

// pdftotext -layout of the whole file, or of pages first..last (1-based) when given.
QString pdfText(const QString& pdf, int first = 0, int last = 0);
QStringList pdfLines(const QString& pdf, int first = 0, int last = 0);
int pdfPageCount(const QString& pdf);
QString pdfInfo(const QString& pdf);
QString pdfFonts(const QString& pdf);

// Index of the first line at or after `from` that contains `needle`, -1 when none.
int lineIndex(const QStringList& lines, const QString& needle, int from = 0);

// One page painted on white at the given number of pixels per report unit.
QImage pageImage(const print::DocumentRenderer& renderer, int page, double scale);

} // namespace printtest
