#include "print/HistoryChart.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/AtomicFile.h"
#include "core/Formats.h"

namespace print {

namespace {

using core::LoanFigure;
using core::PeriodHistory;

struct BarBand {
    LoanFigure PeriodHistory::*figure;
    const char* name;
    QColor color;
};

// Bottom to top: the healthy part first, so the arrears stand out on top of it.
// clang-format off
const BarBand kBands[] = {
    {&PeriodHistory::onTime,     "spłacane terminowo",  QColor(88, 160, 92)},
    {&PeriodHistory::late31to90, "opóźnione 31–90 dni", QColor(238, 186, 48)},
    {&PeriodHistory::lateOver90, "opóźnione >90 dni",   QColor(226, 112, 40)},
    {&PeriodHistory::terminated, "wypowiedziane",       QColor(160, 32, 42)},
};

struct PercentLine {
    std::optional<core::Money> PeriodHistory::*value;
    const char* name;
    QColor color;
    Qt::PenStyle style;
};

const PercentLine kLines[] = {
    {&PeriodHistory::lossRatioByCount, "wsp. strat [%]",       QColor(30, 30, 30),  Qt::SolidLine},
    {&PeriodHistory::arrearsShare,     "udział zaległych [%]", QColor(36, 96, 200), Qt::DashLine},
};

// Measures in pixels of a 96 dpi screen: the texts at 13, 10 and 9 points.
constexpr int    kTitlePixels     = 17;
constexpr int    kAxisTitlePixels = 13;
constexpr int    kLabelPixels     = 12;
constexpr double kMargin          = 12;
constexpr double kGap             = 6;    // between a text and what it names
constexpr double kTick            = 4;
constexpr double kBarWidth        = 0.6;  // of a period's slot
constexpr double kLineWidth       = 2.5;
constexpr double kPointSize       = 5;
constexpr double kMarkerWidth     = 28;   // the legend's sample of a band or a line
constexpr double kEntryGap        = 20;   // between the legend's entries side by side
constexpr double kRowGap          = 6;    // between its entries one above the other
const QColor     kGridColor(226, 226, 226);
const QColor     kAxisColor(110, 110, 110);
const QColor     kTextColor(40, 40, 40);
// clang-format on

// The reports' font (Arial or its metric twins), unhinted so that a text measures the same on
// the screen, in a PNG, an SVG and a PDF; sized in pixels so that it scales with the painter.
QFont chartFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                   QStringLiteral("Helvetica")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont titleFont()
{
    return chartFont(kTitlePixels, true);
}

QFont axisTitleFont()
{
    return chartFont(kAxisTitlePixels, true);
}

QFont labelFont()
{
    return chartFont(kLabelPixels);
}

// Drawing needs floating point; the amounts themselves stay exact everywhere else.
double plotted(const std::optional<core::Money>& v)
{
    return v ? v->toDouble() : 0.0;
}

// From 0 to at least `top` in at most seven steps of 1, 2, 2.5 or 5 times a power of ten, the
// smallest that serves.
HistoryChart::Axis niceAxis(const QString& title, double top, int minDecimals)
{
    constexpr double kMaxSteps = 7;
    HistoryChart::Axis a;
    a.title = title;
    const double power = std::pow(10.0, std::floor(std::log10(top / kMaxSteps)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        a.step = m * power;
        if (top / a.step <= kMaxSteps * (1 + 1e-9))
            break;
    }
    a.max = std::ceil(top / a.step - 1e-9) * a.step;
    a.decimals = minDecimals;
    while (a.decimals < 6) {
        const double scaled = a.step * std::pow(10.0, a.decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            break;
        ++a.decimals;
    }
    return a;
}

double widest(const QFontMetricsF& metrics, const QStringList& texts)
{
    double w = 0;
    for (const QString& t : texts)
        for (const QString& line : t.split(QLatin1Char('\n')))
            w = std::max(w, metrics.horizontalAdvance(line));
    return w;
}

// A line of text whose baseline is found from the middle of its box.
double baselineThrough(const QFontMetricsF& metrics, double middle)
{
    return middle + (metrics.ascent() - metrics.descent()) / 2;
}

// `text` turned by `angle` degrees about `at`; `start` is where its baseline begins in the turned
// coordinates.
void drawTurned(QPainter& painter, QPointF at, double angle, QPointF start, const QString& text)
{
    painter.save();
    painter.translate(at);
    painter.rotate(angle);
    painter.drawText(start, text);
    painter.restore();
}

} // namespace

QStringList HistoryChart::Axis::labels() const
{
    QStringList out;
    const int steps = step > 0 ? int(std::lround(max / step)) : 0;
    for (int i = 0; i <= steps; ++i)
        out << QLocale().toString(i * step, 'f', decimals);
    return out;
}

QStringList historySeriesNames()
{
    QStringList names;
    for (const BarBand& b : kBands)
        names << QString::fromUtf8(b.name);
    for (const PercentLine& l : kLines)
        names << QString::fromUtf8(l.name);
    return names;
}

QStringList historyCategories(const std::vector<PeriodHistory>& periods)
{
    QHash<QDate, int> endingOn;
    for (const PeriodHistory& p : periods)
        ++endingOn[p.last];
    QStringList out;
    for (const PeriodHistory& p : periods) {
        QString label = core::periodText(p.last);
        // Equal labels could not be told apart. The first month goes below, no wider than a date
        // (a period runs from the first day of a month).
        if (endingOn.value(p.last) > 1)
            label += QStringLiteral("\nod ") + p.first.toString(QStringLiteral("MM/yyyy"));
        out << label;
    }
    return out;
}

HistoryChart::HistoryChart(const std::vector<PeriodHistory>& periods, const QSizeF& size)
    : size_(size), categories_(historyCategories(periods))
{
    std::vector<double> totals(periods.size(), 0.0);
    for (const BarBand& b : kBands) {
        Band band{QString::fromUtf8(b.name), b.color, {}};
        for (size_t i = 0; i < periods.size(); ++i) {
            const double v = plotted((periods[i].*b.figure).value);
            band.values.push_back(v);
            totals[i] += std::max(v, 0.0);
        }
        bands_.push_back(std::move(band));
    }
    const double maxValue = totals.empty() ? 0.0 : *std::max_element(totals.begin(), totals.end());

    // The unit keeps the marks short.
    struct Unit {
        double size;
        const char* name;
    };
    static const Unit kUnits[] = {{1e9, "mld zł"}, {1e6, "mln zł"}, {1e3, "tys. zł"}, {1, "zł"}};
    const Unit* unit = &kUnits[3];
    for (const Unit& u : kUnits) {
        if (maxValue >= u.size) {
            unit = &u;
            break;
        }
    }
    for (Band& band : bands_)
        for (double& v : band.values)
            v /= unit->size;
    value_ = niceAxis(QStringLiteral("Wartość [%1]").arg(QString::fromUtf8(unit->name)),
                      maxValue > 0 ? maxValue / unit->size * 1.05 : 1000, unit->size > 1 ? 1 : 0);

    // A line broken where a period has no figure.
    double maxPercent = 0;
    for (const PercentLine& l : kLines) {
        Line line{QString::fromUtf8(l.name), l.color, l.style, {}};
        bool running = false;
        for (size_t i = 0; i < periods.size(); ++i) {
            const auto& v = periods[i].*l.value;
            if (!v) {
                running = false;
                continue;
            }
            if (!running)
                line.pieces.emplace_back();
            running = true;
            line.pieces.back().emplace_back(double(i), v->toDouble());
            maxPercent = std::max(maxPercent, v->toDouble());
        }
        lines_.push_back(std::move(line));
    }
    percent_ = niceAxis(QStringLiteral("Procent [%]"), std::max(maxPercent * 1.1, 5.0), 1);
    layOut();
}

QString HistoryChart::title() const
{
    return QStringLiteral("Pożyczki aktywne na koniec okresów, zaległości i straty");
}

QString HistoryChart::categoryTitle() const
{
    return QStringLiteral("Koniec okresu");
}

void HistoryChart::layOut()
{
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF axisMetrics(axisTitleFont());
    const QFontMetricsF labelMetrics(labelFont());
    double top = kMargin;
    titleBaseline_ = top + titleMetrics.ascent();
    top += titleMetrics.height() + 2 * kGap;
    double bottom = size_.height() - kMargin;
    double right = size_.width() - kMargin;

    // The legend below the chart in one row when its entries, each as wide as the longest, fit
    // across; else a column at its right.
    const QStringList names = historySeriesNames();
    const double longest = widest(labelMetrics, names);
    const double rowHeight = labelMetrics.height();
    const double entry = kMarkerWidth + kGap + longest + kEntryGap;
    legendBelow_ = names.size() * entry - kEntryGap <= size_.width() - 2 * kMargin;
    if (legendBelow_) {
        const double width = names.size() * entry - kEntryGap;
        legend_ = QRectF((size_.width() - width) / 2, bottom - rowHeight, width, rowHeight);
        bottom -= rowHeight + 2 * kGap;
    } else {
        const double width = kMarkerWidth + kGap + longest;
        legend_ = QRectF(right - width, 0, width, names.size() * (rowHeight + kRowGap) - kRowGap);
        right -= width + kEntryGap;
    }

    const double left = kMargin + axisMetrics.height() + kGap + widest(labelMetrics, value_.labels()) + kGap + kTick;
    right -= axisMetrics.height() + kGap + widest(labelMetrics, percent_.labels()) + kGap + kTick;

    // A label wider than its period's share of the width stands upright.
    const auto count = categories_.size();
    const double slot = (right - left) / double(std::max<qsizetype>(count, 1));
    const double labelWidth = widest(labelMetrics, categories_);
    upright_ = count > 0 && labelWidth + 6 > slot;
    qsizetype lines = 1;
    for (const QString& c : categories_)
        lines = std::max(lines, c.count(QLatin1Char('\n')) + 1);
    const double labelsHeight = upright_ ? labelWidth : double(lines) * labelMetrics.height();

    categoryTitleBaseline_ = bottom - axisMetrics.descent();
    bottom -= axisMetrics.height() + kGap;
    categoriesTop_ = bottom - labelsHeight;
    bottom = categoriesTop_ - kGap - kTick;
    top += labelMetrics.height() / 2; // the top mark's label
    plot_ = QRectF(left, top, std::max(right - left, 10.0), std::max(bottom - top, 10.0));
    if (!legendBelow_)
        legend_.moveTop(plot_.center().y() - legend_.height() / 2);
}

double HistoryChart::xOf(double index) const
{
    const double slot = plot_.width() / double(std::max<qsizetype>(categories_.size(), 1));
    return plot_.left() + (index + 0.5) * slot;
}

double HistoryChart::yOfValue(double v) const
{
    return plot_.bottom() - v / value_.max * plot_.height();
}

double HistoryChart::yOfPercent(double v) const
{
    return plot_.bottom() - v / percent_.max * plot_.height();
}

void HistoryChart::paint(QPainter& painter, const QRectF& target) const
{
    const double scale = std::min(target.width() / size_.width(), target.height() / size_.height());
    painter.save();
    painter.translate(target.center() - QPointF(size_.width(), size_.height()) * scale / 2);
    painter.scale(scale, scale);
    paint(painter);
    painter.restore();
}

void HistoryChart::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size_), Qt::white);

    painter.setPen(kTextColor);
    painter.setFont(titleFont());
    const double titleWidth = QFontMetricsF(titleFont()).horizontalAdvance(title());
    painter.drawText(QPointF((size_.width() - titleWidth) / 2, titleBaseline_), title());

    paintAxes(painter);
    paintBars(painter);
    paintLines(painter);
    paintCategories(painter);
    paintLegend(painter);
    painter.restore();
}

void HistoryChart::paintAxes(QPainter& painter) const
{
    const QFontMetricsF labelMetrics(labelFont());
    const QFontMetricsF axisMetrics(axisTitleFont());
    // The grid follows the value axis; the percent axis has its marks only.
    const QStringList values = value_.labels();
    const QStringList percents = percent_.labels();
    painter.setFont(labelFont());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double y = yOfValue(double(i) * value_.step);
        if (i > 0) {
            painter.setPen(QPen(kGridColor, 1));
            painter.drawLine(QPointF(plot_.left(), y), QPointF(plot_.right(), y));
        }
        painter.setPen(QPen(kAxisColor, 1));
        painter.drawLine(QPointF(plot_.left() - kTick, y), QPointF(plot_.left(), y));
        painter.setPen(kTextColor);
        const double w = labelMetrics.horizontalAdvance(values[i]);
        painter.drawText(QPointF(plot_.left() - kTick - kGap - w, baselineThrough(labelMetrics, y)), values[i]);
    }
    for (qsizetype i = 0; i < percents.size(); ++i) {
        const double y = yOfPercent(double(i) * percent_.step);
        painter.setPen(QPen(kAxisColor, 1));
        painter.drawLine(QPointF(plot_.right(), y), QPointF(plot_.right() + kTick, y));
        painter.setPen(kTextColor);
        painter.drawText(QPointF(plot_.right() + kTick + kGap, baselineThrough(labelMetrics, y)), percents[i]);
    }
    painter.setPen(QPen(kAxisColor, 1));
    painter.drawLine(plot_.bottomLeft(), plot_.topLeft());
    painter.drawLine(plot_.bottomRight(), plot_.topRight());
    painter.drawLine(plot_.bottomLeft(), plot_.bottomRight());

    // Axis titles: the value axis' read upwards at the left, the percent axis' downwards at the
    // right, the horizontal one centred below the labels.
    painter.setPen(kTextColor);
    painter.setFont(axisTitleFont());
    const double valueTitle = axisMetrics.horizontalAdvance(value_.title);
    drawTurned(painter, QPointF(kMargin + axisMetrics.ascent(), plot_.center().y()), -90, QPointF(-valueTitle / 2, 0),
               value_.title);
    const double percentTitle = axisMetrics.horizontalAdvance(percent_.title);
    const double percentLabels = widest(labelMetrics, percents);
    drawTurned(painter,
               QPointF(plot_.right() + kTick + kGap + percentLabels + kGap + axisMetrics.descent(), plot_.center().y()),
               90, QPointF(-percentTitle / 2, 0), percent_.title);
    const double categoryWidth = axisMetrics.horizontalAdvance(categoryTitle());
    painter.drawText(QPointF(plot_.center().x() - categoryWidth / 2, categoryTitleBaseline_), categoryTitle());
}

void HistoryChart::paintCategories(QPainter& painter) const
{
    const QFontMetricsF metrics(labelFont());
    painter.setFont(labelFont());
    for (qsizetype i = 0; i < categories_.size(); ++i) {
        const double x = xOf(double(i));
        painter.setPen(QPen(kAxisColor, 1));
        painter.drawLine(QPointF(x, plot_.bottom()), QPointF(x, plot_.bottom() + kTick));
        painter.setPen(kTextColor);
        const QStringList lines = categories_[i].split(QLatin1Char('\n'));
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const double w = metrics.horizontalAdvance(lines[l]);
            if (upright_) {
                // Read upwards, ending at the axis; a second line beside the first.
                const double across = (double(l) - double(lines.size()) / 2) * metrics.height();
                drawTurned(painter, QPointF(x, categoriesTop_), -90, QPointF(-w, across + metrics.ascent()), lines[l]);
            } else {
                painter.drawText(QPointF(x - w / 2, categoriesTop_ + double(l) * metrics.height() + metrics.ascent()),
                                 lines[l]);
            }
        }
    }
}

void HistoryChart::paintBars(QPainter& painter) const
{
    const double slot = plot_.width() / double(std::max<qsizetype>(categories_.size(), 1));
    const double width = slot * kBarWidth;
    for (qsizetype i = 0; i < categories_.size(); ++i) {
        double stacked = 0;
        for (const Band& band : bands_) {
            const double v = std::max(band.values[size_t(i)], 0.0);
            if (v <= 0)
                continue;
            const QRectF bar(QPointF(xOf(double(i)) - width / 2, yOfValue(stacked + v)),
                             QPointF(xOf(double(i)) + width / 2, yOfValue(stacked)));
            painter.setPen(QPen(band.color.darker(130), 1));
            painter.setBrush(band.color);
            painter.drawRect(bar);
            stacked += v;
        }
    }
    painter.setBrush(Qt::NoBrush);
}

void HistoryChart::paintLines(QPainter& painter) const
{
    painter.save();
    painter.setClipRect(plot_.adjusted(-kPointSize, -kPointSize, kPointSize, kPointSize));
    for (const Line& line : lines_) {
        for (const std::vector<QPointF>& piece : line.pieces) {
            QPainterPath path;
            for (const QPointF& p : piece) {
                const QPointF at(xOf(p.x()), yOfPercent(p.y()));
                if (path.elementCount() == 0)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            painter.setPen(QPen(line.color, kLineWidth, line.style, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
            painter.setPen(Qt::NoPen);
            painter.setBrush(line.color);
            for (const QPointF& p : piece)
                painter.drawEllipse(QPointF(xOf(p.x()), yOfPercent(p.y())), kPointSize / 2 + 0.5, kPointSize / 2 + 0.5);
        }
    }
    painter.restore();
}

void HistoryChart::paintLegend(QPainter& painter) const
{
    const QFontMetricsF metrics(labelFont());
    const double entry = kMarkerWidth + kGap + widest(metrics, historySeriesNames()) + kEntryGap;
    painter.setFont(labelFont());
    size_t i = 0;
    const auto next = [&]() {
        const QPointF at = legendBelow_
                               ? QPointF(legend_.left() + double(i) * entry, legend_.center().y())
                               : QPointF(legend_.left(), legend_.top() + double(i) * (metrics.height() + kRowGap)
                                                             + metrics.height() / 2);
        ++i;
        return at;
    };
    const auto text = [&](QPointF at, const QString& name) {
        painter.setPen(kTextColor);
        painter.drawText(QPointF(at.x() + kMarkerWidth + kGap, baselineThrough(metrics, at.y())), name);
    };
    for (const Band& band : bands_) {
        const QPointF at = next();
        painter.setPen(QPen(band.color.darker(130), 1));
        painter.setBrush(band.color);
        painter.drawRect(QRectF(at.x() + kMarkerWidth / 2 - 6, at.y() - 6, 12, 12));
        painter.setBrush(Qt::NoBrush);
        text(at, band.name);
    }
    for (const Line& line : lines_) {
        const QPointF at = next();
        painter.setPen(QPen(line.color, kLineWidth, line.style, Qt::FlatCap));
        painter.drawLine(QPointF(at.x(), at.y()), QPointF(at.x() + kMarkerWidth, at.y()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(line.color);
        painter.drawEllipse(QPointF(at.x() + kMarkerWidth / 2, at.y()), kPointSize / 2 + 0.5, kPointSize / 2 + 0.5);
        painter.setBrush(Qt::NoBrush);
        text(at, line.name);
    }
}

namespace {

constexpr double kPdfLayoutWidth = 1100;

[[noreturn]] void failed(core::AtomicFile& file, const QString& reason)
{
    file.flush(); // a write that failed on the disk names its own reason
    const QString text = core::cannotWriteFileText(file.path(), reason);
    file.cancel();
    throw std::runtime_error(text.toStdString());
}

} // namespace

std::optional<ChartFormat> chartFormatOf(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return ChartFormat::Png;
    if (suffix == QLatin1String("svg"))
        return ChartFormat::Svg;
    if (suffix == QLatin1String("pdf"))
        return ChartFormat::Pdf;
    return std::nullopt;
}

QString chartSuffix(ChartFormat format)
{
    switch (format) {
    case ChartFormat::Png: return QStringLiteral("png");
    case ChartFormat::Svg: return QStringLiteral("svg");
    case ChartFormat::Pdf: return QStringLiteral("pdf");
    }
    return {};
}

QString withChartSuffix(const QString& fileName, ChartFormat format)
{
    return chartFormatOf(fileName) == format ? fileName : fileName + QLatin1Char('.') + chartSuffix(format);
}

void writeHistoryChart(const std::vector<PeriodHistory>& periods, const QString& fileName, ChartFormat format)
{
    const QString title = QStringLiteral("Historia portfela");
    core::AtomicFile file(fileName);
    const QSizeF layout(kChartLayoutSize);
    switch (format) {
    case ChartFormat::Png: {
        QImage image(kChartLayoutSize * kPngScale, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            HistoryChart(periods, layout).paint(painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        }
        if (!image.save(&file.device(), "PNG"))
            failed(file, QStringLiteral("błąd tworzenia PNG"));
        break;
    }
    case ChartFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&file.device());
        svg.setSize(kChartLayoutSize);
        svg.setResolution(96); // the size on paper: as large as on the screen
        svg.setViewBox(QRect(QPoint(0, 0), kChartLayoutSize));
        svg.setTitle(title);
        svg.setDescription(QString::fromLatin1(core::kAppTitle));
        QPainter painter;
        if (!painter.begin(&svg))
            failed(file, QStringLiteral("błąd tworzenia SVG"));
        HistoryChart(periods, layout).paint(painter);
        painter.end();
        break;
    }
    case ChartFormat::Pdf: {
        QPdfWriter pdf(&file.device());
        pdf.setCreator(QString::fromLatin1(core::kAppTitle));
        pdf.setTitle(title);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                      QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&pdf))
            failed(file, QStringLiteral("błąd tworzenia PDF"));
        // Laid out to the page's shape, 1100 pixels of a screen across the printable width: the
        // labels come out at between 8 and 9 points.
        const QRectF page(0, 0, pdf.width(), pdf.height());
        HistoryChart(periods, QSizeF(kPdfLayoutWidth, kPdfLayoutWidth * page.height() / page.width()))
            .paint(painter, page);
        if (!painter.end())
            failed(file, QStringLiteral("błąd tworzenia PDF"));
        break;
    }
    }
    file.commit();
}

} // namespace print
