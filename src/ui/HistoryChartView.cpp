#include "ui/HistoryChartView.h"

#include <QPainter>

namespace ui {

HistoryChartView::HistoryChartView(QWidget* parent) : QWidget(parent), chart_({}, QSizeF(size()))
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the chart paints its own white ground
}

void HistoryChartView::setPeriods(std::vector<core::PeriodHistory> periods)
{
    periods_ = std::move(periods);
    chart_ = print::HistoryChart(periods_, QSizeF(size()));
    update();
}

void HistoryChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    chart_.paint(painter);
}

void HistoryChartView::resizeEvent(QResizeEvent* e)
{
    chart_ = print::HistoryChart(periods_, QSizeF(size()));
    QWidget::resizeEvent(e);
}

} // namespace ui
