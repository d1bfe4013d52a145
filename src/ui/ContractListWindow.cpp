#include "ui/ContractListWindow.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Formats.h"
#include "core/Prompter.h"
#include "ui/ToolWindow.h"
#include "ui/WindowSize.h"

namespace ui {

namespace {

// Sorted by the number it holds, shown as the window shows money.
class AmountItem : public QTableWidgetItem {
public:
    explicit AmountItem(core::Money m) : QTableWidgetItem(core::moneyText(m)), raw_(m.raw())
    {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        if (const auto* o = dynamic_cast<const AmountItem*>(&other))
            return raw_ < o->raw_;
        return QTableWidgetItem::operator<(other);
    }

private:
    qint64 raw_;
};

QTableWidgetItem* itemOf(const spreadsheet::Cell& c)
{
    using Kind = spreadsheet::Cell::Kind;
    switch (c.kind) {
    case Kind::Empty: return new QTableWidgetItem;
    case Kind::Text: return new QTableWidgetItem(c.text);
    case Kind::Integer: {
        auto* item = new QTableWidgetItem;
        item->setData(Qt::DisplayRole, c.integer);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return item;
    }
    case Kind::Amount: return new AmountItem(c.amount);
    }
    return new QTableWidgetItem;
}

} // namespace

ContractListWindow::ContractListWindow(const QString& objectName, core::Prompter& prompter, QString exportDir,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), exportDir_(std::move(exportDir))
{
    setObjectName(objectName);
    auto* outer = new QVBoxLayout(this);
    heading_ = new QLabel;
    heading_->setObjectName(QStringLiteral("l_lista"));
    heading_->setWordWrap(true);
    QFont bold = heading_->font();
    bold.setBold(true);
    heading_->setFont(bold);
    outer->addWidget(heading_);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("l_suma"));
    summary_->setWordWrap(true);
    outer->addWidget(summary_);
    warning_ = new QLabel;
    warning_->setObjectName(QStringLiteral("l_rozbieznosc"));
    warning_->setWordWrap(true);
    warning_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    outer->addWidget(warning_);

    table_ = new QTableWidget;
    table_->setObjectName(QStringLiteral("tw_umowy"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table_->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(table_, 1);

    auto* buttons = new QHBoxLayout;
    const std::tuple<const char*, const char*, spreadsheet::Format> exports[] = {
        {"bb_csv", "Zapisz jako &CSV", spreadsheet::Format::Csv},
        {"bb_xlsx", "Zapisz jako &XLSX", spreadsheet::Format::Xlsx}};
    for (const auto& [name, caption, format] : exports) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setObjectName(QString::fromLatin1(name));
        const spreadsheet::Format f = format;
        connect(b, &QPushButton::clicked, this, [this, f] { exportList(f); });
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    addCloseButton(buttons, this);
    closeOnEscape(this);
    outer->addLayout(buttons);

    resize(fittedWindowSize(QSize(1200, 640), QSize(720, 400), screen()));
}

void ContractListWindow::setList(ContractList list)
{
    list_ = std::move(list);
    setWindowTitle(list_.title);
    heading_->setText(list_.heading);
    summary_->setText(list_.summary);
    warning_->setText(list_.warning);
    warning_->setVisible(!list_.warning.isEmpty());

    const spreadsheet::Table& t = list_.table.table;
    table_->setSortingEnabled(false);
    table_->clear();
    table_->setColumnCount(int(t.header.size()));
    table_->setHorizontalHeaderLabels(t.header);
    table_->setRowCount(int(t.rows.size()));
    for (int r = 0; r < int(t.rows.size()); ++r)
        for (int c = 0; c < int(t.rows[size_t(r)].size()) && c < table_->columnCount(); ++c)
            table_->setItem(r, c, itemOf(t.rows[size_t(r)][size_t(c)]));
    table_->resizeColumnsToContents();
    // Long names and reasons do not push the other columns out of sight.
    for (int c = 0; c < table_->columnCount(); ++c)
        table_->setColumnWidth(c, std::min(table_->columnWidth(c), 320));
    table_->setSortingEnabled(true);
    table_->sortByColumn(-1, Qt::AscendingOrder);
}

void ContractListWindow::exportList(spreadsheet::Format format)
{
    const bool xlsx = format == spreadsheet::Format::Xlsx;
    const QString suffix = xlsx ? QStringLiteral("xlsx") : QStringLiteral("csv");
    QFileDialog ask(this, QStringLiteral("Zapis listy umów"), exportDir_,
                    xlsx ? QStringLiteral("Skoroszyty XLSX (*.xlsx)") : QStringLiteral("Pliki CSV (*.csv)"));
    ask.setObjectName(QStringLiteral("dlg_lista"));
    ask.setAcceptMode(QFileDialog::AcceptSave);
    ask.setDefaultSuffix(suffix);
    ask.selectFile(list_.fileName + QLatin1Char('.') + suffix);
    if (ask.exec() != QDialog::Accepted || ask.selectedFiles().isEmpty())
        return;
    QString file = ask.selectedFiles().first();
    if (!file.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
        file += QLatin1Char('.') + suffix;
    try {
        spreadsheet::write(file, list_.table.table, format);
    } catch (const std::exception& ex) {
        prompter_.error(QString::fromUtf8(ex.what()), QString::fromLatin1(core::kAppTitle));
        return;
    }
    prompter_.information(QStringLiteral("Lista zapisana w pliku ") + QDir::toNativeSeparators(file), windowTitle());
}

} // namespace ui
