// tarvors-bench render-pdf: the PDF of an import report of N rows, timed against a baseline that
// writes the same pages with one plain text line per row (no fitting, no wrapping, no frames) in
// the same run, so the ratio shows what the table layout and framing cost on this machine.
//
//   tarvors-bench render-pdf [--rows 50000] [--repeat 3] [--out FILE] [--skip-baseline]
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <random>

#include "core/Document.h"
#include "core/Formats.h"
#include "print/DocumentRenderer.h"

namespace bench {

namespace {

// Shaped like the largest listing of an import report: contract number, amount, date, gender,
// kind and area, with a heading row and a few section titles and sums in between.
core::Document reportDocument(int rows)
{
    core::Document d;
    d.addHeaderLine(QStringLiteral("Umowy o pożyczkach aktywnych od '2013-01-01' do '2013-12-31'"));
    d.addHeaderLine(QStringLiteral("Data importowania: 2014-01-02 12:34:56"));
    d.addHeaderLine(QStringLiteral("Wersja programu: TarvoRS bench"));
    const QStringList genders{QStringLiteral("kobieta"), QStringLiteral("mężczyzna"), QStringLiteral("niewybrany")};
    const QStringList kinds{QStringLiteral("Nowa"), QStringLiteral("Wznowiono"), QStringLiteral("Refinansowana"),
                            QStringLiteral("Kolejna")};
    const QStringList areas{QStringLiteral("Miejski"), QStringLiteral("Wiejski"), QStringLiteral("Miejsko-wiejski"),
                            QStringLiteral("Brak obszaru")};
    std::mt19937 rng(20131231);
    int row = 0;
    int c = 0;
    for (const char* h : {"Numer umowy", "Kwota", "Data Działalności", "Płeć", "Rodz. umowy", "Obszar"})
        c = d.setCell(c, row, QString::fromUtf8(h));
    ++row;
    for (int i = 0; i < rows; ++i, ++row) {
        if (i % 5000 == 4999) { // a section's sums and the next section's title
            d.setCell(0, row++, QStringLiteral("SUMA"));
            d.setCell(d.setCell(0, row, QStringLiteral("Ilość")), row, QString::number(i));
            ++row;
            d.setCell(1, row++, QStringLiteral("STATUS, PŁEĆ,RODZAJ, MIEJSCE"));
        }
        c = d.setCell(0, row, QStringLiteral("%1/%2/P").arg(i + 1).arg(2009 + int(rng() % 5)));
        c = d.setCell(c, row, core::generalNumber(double(rng() % 5000000) / 100.0, QLatin1Char(',')));
        c = d.setCell(c, row,
                      QStringLiteral("20%1-%2-%3")
                          .arg(10 + int(rng() % 4))
                          .arg(1 + int(rng() % 12), 2, 10, QLatin1Char('0'))
                          .arg(1 + int(rng() % 28), 2, 10, QLatin1Char('0')));
        c = d.setCell(c, row, genders[int(rng() % genders.size())]);
        c = d.setCell(c, row, kinds[int(rng() % kinds.size())]);
        d.setCell(c, row, areas[int(rng() % areas.size())]);
    }
    return d;
}

// The floor: as many pages as the report, each row's texts joined into one line, nothing else.
bool writeBaseline(const core::Document& doc, int pages, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(print::DocumentRenderer::pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        painter.scale(writer.logicalDpiX() / print::kUnitsPerInch, writer.logicalDpiY() / print::kUnitsPerInch);
        painter.setFont(print::DocumentRenderer::cellFont());
        const int perPage = std::max(1, (doc.rowCount() + pages - 1) / std::max(pages, 1));
        for (int r = 0; r < doc.rowCount(); ++r) {
            if (r > 0 && r % perPage == 0)
                writer.newPage();
            QStringList texts;
            for (int c = 0; c < doc.columnCount(); ++c)
                texts << doc.cell(c, r);
            painter.drawText(QPointF(12, 20 + (r % perPage) * 16.0), texts.join(QLatin1Char(' ')));
        }
        painter.end();
    }
    return file.commit();
}

QString option(const QStringList& args, const QString& name, const QString& fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

} // namespace

// Runs with its own QGuiApplication: fonts and QPdfWriter need one. Returns the exit code.
int renderPdfMain(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const int rows = option(args, QStringLiteral("--rows"), QStringLiteral("50000")).toInt();
    const int repeat = std::max(1, option(args, QStringLiteral("--repeat"), QStringLiteral("3")).toInt());
    const bool skipBaseline = args.contains(QStringLiteral("--skip-baseline"));
    QTemporaryDir dir;
    const QString out = option(args, QStringLiteral("--out"), dir.filePath(QStringLiteral("report.pdf")));
    if (rows <= 0) {
        std::fprintf(stderr,
                     "usage: tarvors-bench render-pdf [--rows N] [--repeat R] [--out FILE] [--skip-baseline]\n");
        return 2;
    }

    QElapsedTimer t;
    t.start();
    const core::Document doc = reportDocument(rows);
    std::printf("document: %d rows x %d columns built in %.0f ms\n", doc.rowCount(), doc.columnCount(),
                double(t.nsecsElapsed()) / 1e6);

    // The best of several runs: the machine is shared, and the minimum is the least disturbed.
    double layoutMs = 1e300, pdfMs = 1e300, baseMs = 1e300;
    int pages = 0;
    try {
        for (int i = 0; i < repeat; ++i) {
            t.restart();
            pages = print::DocumentRenderer(doc, false).pageCount();
            layoutMs = std::min(layoutMs, double(t.nsecsElapsed()) / 1e6);

            t.restart();
            print::writePdf(doc, false, out);
            pdfMs = std::min(pdfMs, double(t.nsecsElapsed()) / 1e6);

            if (!skipBaseline) {
                t.restart();
                if (!writeBaseline(doc, pages, dir.filePath(QStringLiteral("baseline.pdf"))))
                    throw std::runtime_error("baseline PDF not written");
                baseMs = std::min(baseMs, double(t.nsecsElapsed()) / 1e6);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvors-bench: %s\n", e.what());
        return 1;
    }

    std::printf("pages: %d, PDF %lld bytes\n", pages, (long long)QFileInfo(out).size());
    std::printf("layout alone: %.0f ms\n", layoutMs);
    std::printf("writePdf:     %.0f ms (%.2f ms per page)\n", pdfMs, pdfMs / std::max(pages, 1));
    if (!skipBaseline) {
        std::printf("baseline:     %.0f ms (%.2f ms per page)\n", baseMs, baseMs / std::max(pages, 1));
        std::printf("ratio writePdf / baseline: %.2f\n", pdfMs / baseMs);
    }
    return 0;
}

} // namespace bench
