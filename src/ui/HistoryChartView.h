// The history chart in a window: the picture the chart files carry, laid out afresh at the
// widget's size whenever it changes.
#pragma once

#include <QWidget>

#include <vector>

#include "print/HistoryChart.h"

namespace ui {

class HistoryChartView : public QWidget {
    Q_OBJECT

public:
    explicit HistoryChartView(QWidget* parent = nullptr);

    void setPeriods(std::vector<core::PeriodHistory> periods);
    // The chart as it is shown now, at the widget's size.
    const print::HistoryChart& chart() const { return chart_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    std::vector<core::PeriodHistory> periods_;
    print::HistoryChart chart_;
};

} // namespace ui
