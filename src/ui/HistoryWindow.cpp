#include "ui/HistoryWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Formats.h"
#include "core/Prompter.h"
#include "ui/HistoryChartView.h"
#include "ui/ToolWindow.h"
#include "ui/WindowSize.h"

namespace ui {

namespace {

using print::ChartFormat;

struct ExportButton {
    const char* name;
    const char* caption;
    ChartFormat format;
    const char* filter;
};

// clang-format off
const ExportButton kExports[] = {
    {"bb_png", "Zapisz wykres jako P&NG", ChartFormat::Png, "Obrazy PNG (*.png)"},
    {"bb_svg", "Zapisz wykres jako &SVG", ChartFormat::Svg, "Rysunki SVG (*.svg)"},
    {"bb_pdf", "Zapisz wykres jako P&DF", ChartFormat::Pdf, "Pliki PDF (*.pdf)"},
};
// clang-format on

QString periodsText(size_t n)
{
    // 1 okres, 2-4 okresy, 5-21 okresów, 22-24 okresy ...
    const size_t tens = n % 100;
    const size_t ones = n % 10;
    const char* word = n == 1 ? "okres" : (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) ? "okresy" : "okresów";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace

HistoryWindow::HistoryWindow(core::Prompter& prompter, QString exportDir, QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), exportDir_(std::move(exportDir))
{
    setObjectName(QStringLiteral("HistoriaPortfela"));
    setWindowTitle(QStringLiteral("Historia portfela"));

    auto* outer = new QVBoxLayout(this);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("l_historia"));
    outer->addWidget(summary_);

    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName(QStringLiteral("sp_historia"));
    table_ = new QTableWidget;
    table_->setObjectName(QStringLiteral("tw_historia"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    split->addWidget(table_);

    chartView_ = new HistoryChartView;
    chartView_->setObjectName(QStringLiteral("ch_historia"));
    chartView_->setMinimumHeight(280);
    split->addWidget(chartView_);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    split->setSizes({1000, 2000});
    outer->addWidget(split, 1);

    auto* buttons = new QHBoxLayout;
    for (const ExportButton& e : kExports) {
        auto* b = new QPushButton(QString::fromUtf8(e.caption));
        b->setObjectName(QString::fromLatin1(e.name));
        const ChartFormat format = e.format;
        connect(b, &QPushButton::clicked, this, [this, format] { exportChart(format); });
        buttons->addWidget(b);
    }
    auto* movement = new QPushButton(QStringLiteral("&Przepływy między okresami…"));
    movement->setObjectName(QStringLiteral("bb_przeplywy"));
    connect(movement, &QPushButton::clicked, this, &HistoryWindow::movementRequested);
    buttons->addWidget(movement);
    buttons->addStretch(1);
    addCloseButton(buttons, this);
    closeOnEscape(this);
    outer->addLayout(buttons);

    resize(fittedWindowSize(QSize(1280, 720), QSize(800, 560), screen()));
    setPeriods({});
}

void HistoryWindow::setPeriods(std::vector<data::PeriodHistory> periods)
{
    periods_ = std::move(periods);
    summary_->setText(periods_.empty()
                          ? QStringLiteral("W bazie danych sprawozdań nie ma jeszcze żadnego okresu.")
                          : QStringLiteral("Zapisane okresy sprawozdawcze w kolejności dat: %1. Kwoty w zł, "
                                           "pusta komórka: okres nie ma tych danych.")
                                .arg(periodsText(periods_.size())));
    fillTable();
    chartView_->setPeriods(periods_);
}

void HistoryWindow::fillTable()
{
    std::vector<const data::HistoryColumn*> columns;
    for (const data::HistoryColumn& c : data::historyColumns())
        if (c.inTable)
            columns.push_back(&c);

    table_->clear();
    table_->setColumnCount(int(columns.size()));
    table_->setRowCount(int(periods_.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        auto* item = new QTableWidgetItem(columns[c]->header);
        item->setToolTip(columns[c]->toolTip);
        table_->setHorizontalHeaderItem(int(c), item);
    }
    // The period names its row in the first column, the row header, which stays in view while
    // the figures scroll sideways.
    for (size_t r = 0; r < periods_.size(); ++r) {
        const data::PeriodHistory& p = periods_[r];
        auto* label = new QTableWidgetItem(p.label());
        label->setToolTip(QStringLiteral("Okres nr %1").arg(p.idOk));
        table_->setVerticalHeaderItem(int(r), label);
        for (size_t c = 0; c < columns.size(); ++c) {
            auto* item = new QTableWidgetItem(data::shownText(*columns[c], p));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(int(r), int(c), item);
        }
    }
    table_->resizeColumnsToContents();
}

void HistoryWindow::exportChart(ChartFormat format)
{
    const ExportButton* e = nullptr;
    for (const ExportButton& candidate : kExports)
        if (candidate.format == format)
            e = &candidate;
    QFileDialog ask(this, QStringLiteral("Zapis wykresu historii portfela"), exportDir_, QString::fromUtf8(e->filter));
    ask.setObjectName(QStringLiteral("dlg_wykres"));
    ask.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets the format's, before the dialog asks about overwriting.
    ask.setDefaultSuffix(print::chartSuffix(format));
    ask.selectFile(QStringLiteral("historia_portfela.") + print::chartSuffix(format));
    if (ask.exec() != QDialog::Accepted || ask.selectedFiles().isEmpty())
        return;
    const QString file = print::withChartSuffix(ask.selectedFiles().first(), format);
    try {
        print::writeHistoryChart(periods_, file, format);
    } catch (const std::exception& ex) {
        prompter_.error(QString::fromUtf8(ex.what()), QString::fromLatin1(core::kAppTitle));
        return;
    }
    prompter_.information(QStringLiteral("Wykres zapisany w pliku ") + QDir::toNativeSeparators(file),
                          QStringLiteral("Historia portfela"));
}

} // namespace ui
