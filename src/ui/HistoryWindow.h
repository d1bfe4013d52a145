// "Historia portfela": every stored period side by side (a row of figures per period) over the
// chart of the active portfolio, with the chart's export to PNG, SVG and PDF. Not modal; it shows
// the periods it was given (the main window reads them afresh whenever the menu item is chosen).
#pragma once

#include <QWidget>

#include <vector>

#include "data/History.h"
#include "print/HistoryChart.h"

class QLabel;
class QTableWidget;

namespace core {
class Prompter;
}

namespace ui {

class HistoryChartView;

class HistoryWindow : public QWidget {
    Q_OBJECT

public:
    // Messages go to `prompter`; the file dialog opens in `exportDir`.
    HistoryWindow(core::Prompter& prompter, QString exportDir, QWidget* parent = nullptr);

    void setPeriods(std::vector<data::PeriodHistory> periods);
    const std::vector<data::PeriodHistory>& periods() const { return periods_; }

    QTableWidget* table() const { return table_; }
    HistoryChartView* chartView() const { return chartView_; }

    // Asks for a file name (the format's ending added when missing) and writes the chart there.
    void exportChart(print::ChartFormat format);

signals:
    // "Przepływy między okresami" was clicked: the owner opens the movement of two periods.
    void movementRequested();

private:
    void fillTable();

    core::Prompter& prompter_;
    QString exportDir_;
    std::vector<data::PeriodHistory> periods_;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    HistoryChartView* chartView_ = nullptr;
};

} // namespace ui
