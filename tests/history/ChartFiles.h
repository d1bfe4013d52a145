// What a written chart file must be: a PNG of the export size with the bars painted, an SVG that
// parses to the export size and carries the Polish texts, a one-page A4 landscape PDF whose text
// is the chart's. Link Qt6::Svg.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "print/HistoryChart.h"

namespace historytest {

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Pixels of exactly this colour (the inside of a bar; the edges are antialiased).
inline int pixelsOf(const QImage& image, QColor color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == color.rgb();
    return n;
}

// The lines of a label as they are drawn.
inline QStringList plainLines(const QString& label)
{
    return label.split(QLatin1Char('\n'));
}

// The texts every chart carries, whatever its periods.
inline QStringList fixedChartTexts()
{
    return print::historySeriesNames()
           + QStringList{QStringLiteral("Koniec okresu"), QStringLiteral("Wartość ["), QStringLiteral("Procent [%]")};
}

// `texts`: what the chart must show besides fixedChartTexts() (its period labels).
inline void expectChartFile(const QString& path, print::ChartFormat format, const QStringList& texts = {})
{
    SCOPED_TRACE(path.toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "not written";
    const QByteArray bytes = file.readAll();
    const QStringList wanted = fixedChartTexts() + texts;
    switch (format) {
    case print::ChartFormat::Png: {
        ASSERT_TRUE(bytes.startsWith("\x89PNG\r\n"));
        QImage image;
        ASSERT_TRUE(image.loadFromData(bytes, "PNG"));
        EXPECT_EQ(image.size(), print::kChartLayoutSize * print::kPngScale);
        EXPECT_GT(pixelsOf(image, QColor(88, 160, 92)), 2000) << "no bar of loans repaid on time";
        break;
    }
    case print::ChartFormat::Svg: {
        QSvgRenderer svg(bytes);
        ASSERT_TRUE(svg.isValid());
        EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), print::kChartLayoutSize));
        // Its size on paper is given in millimetres; the shape is the chart's.
        EXPECT_NEAR(double(svg.defaultSize().width()) / svg.defaultSize().height(),
                    double(print::kChartLayoutSize.width()) / print::kChartLayoutSize.height(), 0.01);
        // A label of two lines is two texts.
        const QString text = QString::fromUtf8(bytes);
        for (const QString& t : wanted)
            for (const QString& line : plainLines(t))
                EXPECT_TRUE(text.contains(line.toHtmlEscaped())) << line.toStdString();
        break;
    }
    case print::ChartFormat::Pdf: {
        ASSERT_TRUE(bytes.startsWith("%PDF-"));
        const QString info = runTool(QStringLiteral("pdfinfo"), {path});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
        EXPECT_TRUE(info.contains(
            QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))))
            << info.toStdString();
        // Line breaks and spacing are the tool's guess: compare the words alone.
        QString text = runTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        text = text.simplified();
        for (const QString& t : wanted)
            EXPECT_TRUE(text.contains(plainLines(t).join(' '))) << t.toStdString() << "\n" << text.toStdString();
        break;
    }
    }
}

} // namespace historytest
