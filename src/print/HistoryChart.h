// The chart of the portfolio's history: the active loans' value at each period's end split by
// arrears (stacked bars, one per period, labelled by its last day) and the loss ratio and the
// arrears share as lines on a percent axis; painted with a QPainter on any device (the window, a
// PNG, an SVG, a PDF page) and written as PNG, SVG or PDF. Needs no widgets.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/PeriodHistory.h"

class QPainter;

namespace print {

// Series names, in the legend's order: the four bands bottom to top, then the two lines.
QStringList historySeriesNames();

// The bar labels, one per period: the last day, and where two periods end on the same day, a
// second line with the month the period starts ("2013-12-31\nod 01/2013").
QStringList historyCategories(const std::vector<core::PeriodHistory>& periods);

// The chart of some periods (in their order) laid out at a size given in pixels of a 96 dpi
// screen. What it shows and where is kept, for the window and for the tests.
class HistoryChart {
public:
    struct Band {
        QString name;
        QColor color;
        std::vector<double> values; // one per period, in the value axis' unit; 0 where it has none
    };
    struct Line {
        QString name;
        QColor color;
        Qt::PenStyle style;
        // Runs of periods that have the figure: (period's index, percent); a period without
        // it breaks the line.
        std::vector<std::vector<QPointF>> pieces;
    };
    // From 0 to `max` by `step`, the marks written with `decimals` in the locale's form.
    struct Axis {
        QString title;
        double max = 0;
        double step = 0;
        int decimals = 0;
        QStringList labels() const;
    };

    HistoryChart(const std::vector<core::PeriodHistory>& periods, const QSizeF& size);

    QSizeF size() const { return size_; }
    QString title() const;
    const QStringList& categories() const { return categories_; }
    QString categoryTitle() const; // the horizontal axis: "Koniec okresu"
    const Axis& valueAxis() const { return value_; }
    const Axis& percentAxis() const { return percent_; }
    const std::vector<Band>& bands() const { return bands_; }
    const std::vector<Line>& lines() const { return lines_; }

    // Where the texts have no room side by side, the bar labels stand upright (-90) and the
    // legend moves from below the chart (Qt::AlignBottom) to its right (Qt::AlignRight).
    int labelsAngle() const { return upright_ ? -90 : 0; }
    Qt::Alignment legendAlignment() const { return legendBelow_ ? Qt::AlignBottom : Qt::AlignRight; }
    QRectF plotArea() const { return plot_; }

    // Paints on a white ground, in the layout's units from (0, 0).
    void paint(QPainter& painter) const;
    // Scaled into `target`, the shape kept and centred.
    void paint(QPainter& painter, const QRectF& target) const;

private:
    void layOut();
    double xOf(double index) const; // the middle of a period's bar
    double yOfValue(double v) const;
    double yOfPercent(double v) const;
    void paintAxes(QPainter& painter) const;
    void paintCategories(QPainter& painter) const;
    void paintBars(QPainter& painter) const;
    void paintLines(QPainter& painter) const;
    void paintLegend(QPainter& painter) const;

    QSizeF size_;
    QStringList categories_;
    std::vector<Band> bands_;
    std::vector<Line> lines_;
    Axis value_;
    Axis percent_;
    bool upright_ = false;
    bool legendBelow_ = true;
    QRectF plot_;
    double titleBaseline_ = 0;
    double categoriesTop_ = 0;
    double categoryTitleBaseline_ = 0;
    QRectF legend_;
};

enum class ChartFormat { Png, Svg, Pdf };

// The format a file name's ending names (case-insensitive); nullopt for any other ending.
std::optional<ChartFormat> chartFormatOf(const QString& fileName);
QString chartSuffix(ChartFormat format); // "png", "svg", "pdf"
// `fileName` with the format's ending added when it has not got it.
QString withChartSuffix(const QString& fileName, ChartFormat format);

// The chart is laid out at this size (in pixels of a 96 dpi screen) for every file; a PNG has
// this many pixels times kPngScale, an SVG this size, a PDF one A4 landscape page.
inline constexpr QSize kChartLayoutSize{1200, 675};
inline constexpr int kPngScale = 2;

// Writes the chart of `periods` to `fileName`: replaced whole or left as it was. Throws
// std::runtime_error with a message for the user.
void writeHistoryChart(const std::vector<core::PeriodHistory>& periods, const QString& fileName, ChartFormat format);

} // namespace print
