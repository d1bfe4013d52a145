#include "ui/HistoryChart.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHash>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <stdexcept>

#include "core/AtomicFile.h"
#include "core/Formats.h"

namespace ui {

namespace {

using data::LoanFigure;
using data::PeriodHistory;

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
// clang-format on

// Drawing needs floating point; the amounts themselves stay exact everywhere else.
double plotted(const std::optional<core::Money>& v)
{
    return v ? v->toDouble() : 0.0;
}

QFont chartFont(int pointSize, bool bold = false)
{
    QFont f = QApplication::font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

void styleAxis(QAbstractAxis* axis, const QString& title)
{
    axis->setTitleText(title);
    axis->setTitleFont(chartFont(10, true));
    axis->setLabelsFont(chartFont(9));
}

// A line broken where a period has no figure: each run of periods with one is a series of its
// own, and only the first shows in the legend.
void addLine(QChart* chart, const std::vector<PeriodHistory>& periods, const PercentLine& line, QAbstractAxis* x,
             QAbstractAxis* y, double* maxPercent)
{
    QPen pen(line.color, 2.5, line.style);
    QLineSeries* current = nullptr;
    bool first = true;
    for (size_t i = 0; i < periods.size(); ++i) {
        const auto& v = periods[i].*line.value;
        if (!v) {
            current = nullptr;
            continue;
        }
        if (!current) {
            current = new QLineSeries;
            current->setName(QString::fromUtf8(line.name));
            current->setPen(pen);
            current->setPointsVisible(true);
            current->setMarkerSize(5);
            chart->addSeries(current);
            current->attachAxis(x);
            current->attachAxis(y);
            if (!first)
                for (QLegendMarker* m : chart->legend()->markers(current))
                    m->setVisible(false);
            first = false;
        }
        current->append(double(i), v->toDouble());
        *maxPercent = std::max(*maxPercent, v->toDouble());
    }
    if (first) {
        // No figure at all: an empty series keeps the line in the legend.
        auto* empty = new QLineSeries;
        empty->setName(QString::fromUtf8(line.name));
        empty->setPen(pen);
        chart->addSeries(empty);
        empty->attachAxis(x);
        empty->attachAxis(y);
    }
}

// Lays the chart out at `layoutSize` and paints it into `target` of the painter.
void paintChart(const std::vector<PeriodHistory>& periods, QPainter& painter, const QRectF& target,
                const QSizeF& layoutSize)
{
    QGraphicsScene scene;
    QChart* chart = buildHistoryChart(periods);
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), layoutSize));
    fitChartToWidth(chart, layoutSize.width());
    // The chart lays itself out on the events of its resizing.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (chart->layout())
        chart->layout()->activate();
    scene.setSceneRect(QRectF(QPointF(0, 0), layoutSize));
    scene.render(&painter, target, scene.sceneRect(), Qt::KeepAspectRatio);
}

constexpr double kPdfLayoutWidth = 1100;

[[noreturn]] void failed(core::AtomicFile& file, const QString& reason)
{
    file.flush(); // a write that failed on the disk names its own reason
    const QString text = core::cannotWriteFileText(file.path(), reason);
    file.cancel();
    throw std::runtime_error(text.toStdString());
}

} // namespace

void fitChartToWidth(QChart* chart, double width)
{
    // The legend gives each entry the width of the longest, its mark and some space included.
    const QFontMetricsF legendMetrics(chart->legend()->font());
    const QStringList entries = historySeriesNames();
    double longest = 0;
    for (const QString& name : entries)
        longest = std::max(longest, legendMetrics.horizontalAdvance(name));
    const bool below = entries.size() * (longest + 40) <= width - 40;
    chart->legend()->setAlignment(below ? Qt::AlignBottom : Qt::AlignRight);

    auto* x = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    if (!x || x->count() == 0)
        return;
    const QFontMetricsF metrics(x->labelsFont());
    double widest = 0;
    for (const QString& label : x->categories())
        for (const QString& line : label.split(QStringLiteral("<br>")))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    // What the two value axes, the margins and a legend at the side leave of the width, shared
    // by the bars.
    const double room = (width - 200 - (below ? 0 : longest + 60)) / x->count();
    x->setLabelsAngle(widest + 6 > room ? -90 : 0);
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
        // A category axis merges equal names. The first month goes below, no wider than a date
        // (a period runs from the first day of a month).
        if (endingOn.value(p.last) > 1)
            label += QStringLiteral("<br>od ") + p.first.toString(QStringLiteral("MM/yyyy"));
        out << label;
    }
    return out;
}

QChart* buildHistoryChart(const std::vector<PeriodHistory>& periods)
{
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Pożyczki aktywne na koniec okresów, zaległości i straty"));
    chart->setTitleFont(chartFont(13, true));
    chart->setLocale(QLocale());
    chart->setLocalizeNumbers(true);
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(chartFont(9));
    chart->legend()->setShowToolTips(true); // the whole name of an entry cut short

    auto* bars = new QStackedBarSeries;
    double maxValue = 0;
    std::vector<double> totals(periods.size(), 0.0);
    for (const BarBand& band : kBands) {
        auto* set = new QBarSet(QString::fromUtf8(band.name));
        set->setColor(band.color);
        set->setBorderColor(band.color.darker(130));
        for (size_t i = 0; i < periods.size(); ++i) {
            const double v = plotted((periods[i].*band.figure).value);
            set->append(v);
            totals[i] += std::max(v, 0.0);
        }
        bars->append(set);
    }
    for (double t : totals)
        maxValue = std::max(maxValue, t);
    bars->setBarWidth(0.6);
    chart->addSeries(bars);

    auto* x = new QBarCategoryAxis;
    x->append(historyCategories(periods));
    styleAxis(x, QStringLiteral("Koniec okresu"));
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);

    // The unit keeps the labels short; the locale's grouping of a seven-digit number is Qt's own
    // ("5000 000") and would show on a scale of whole złoty.
    struct Unit {
        double size;
        const char* name;
    };
    static const Unit kUnits[] = {{1e9, "mld zł"}, {1e6, "mln zł"}, {1e3, "tys. zł"}, {1, "zł"}};
    const Unit* unit = &kUnits[3];
    for (const Unit& u : kUnits)
        if (maxValue >= u.size && unit == &kUnits[3])
            unit = &u;
    for (QBarSet* set : bars->barSets())
        for (int i = 0; i < set->count(); ++i)
            set->replace(i, set->at(i) / unit->size);
    auto* money = new QValueAxis;
    styleAxis(money, QStringLiteral("Wartość [%1]").arg(QString::fromUtf8(unit->name)));
    money->setLabelFormat(unit->size > 1 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
    money->setRange(0, maxValue > 0 ? maxValue / unit->size * 1.05 : 1000);
    money->applyNiceNumbers();
    chart->addAxis(money, Qt::AlignLeft);
    bars->attachAxis(money);

    auto* percent = new QValueAxis;
    styleAxis(percent, QStringLiteral("Procent [%]"));
    percent->setLabelFormat(QStringLiteral("%.1f"));
    percent->setGridLineVisible(false);
    chart->addAxis(percent, Qt::AlignRight);
    double maxPercent = 0;
    for (const PercentLine& line : kLines)
        addLine(chart, periods, line, x, percent, &maxPercent);
    percent->setRange(0, std::max(maxPercent * 1.1, 5.0));
    percent->applyNiceNumbers();
    return chart;
}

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
            painter.setRenderHint(QPainter::Antialiasing);
            paintChart(periods, painter, QRectF(QPointF(0, 0), QSizeF(image.size())), layout);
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
        paintChart(periods, painter, QRectF(QPointF(0, 0), layout), layout);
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
        paintChart(periods, painter, page, QSizeF(kPdfLayoutWidth, kPdfLayoutWidth * page.height() / page.width()));
        if (!painter.end())
            failed(file, QStringLiteral("błąd tworzenia PDF"));
        break;
    }
    }
    file.commit();
}

} // namespace ui
