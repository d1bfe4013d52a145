// The chart of the portfolio's history: the active loans' value at each period's end split by
// arrears (stacked bars, one per period, labelled by its last day) and the loss ratio and the
// arrears share as lines on a percent axis; and the chart written as PNG, SVG or PDF.
#pragma once

#include <QSize>
#include <QString>

#include <optional>
#include <vector>

#include "data/History.h"

class QPainter;
class QRectF;

class QChart;

namespace ui {

// Series names, in the legend's order.
QStringList historySeriesNames();

// The chart of `periods` (in their order); the caller owns it.
QChart* buildHistoryChart(const std::vector<data::PeriodHistory>& periods);

// The bar labels: the last day, and where two periods end on the same day, the first day too.
QStringList historyCategories(const std::vector<data::PeriodHistory>& periods);

// Where the chart, `width` wide, has no room for its texts side by side (Qt would cut them short),
// the bar labels stand upright and the legend moves from below the chart to its right.
void fitChartToWidth(QChart* chart, double width);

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
void writeHistoryChart(const std::vector<data::PeriodHistory>& periods, const QString& fileName, ChartFormat format);

} // namespace ui
