#include "ui/MovementWindow.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Formats.h"
#include "core/Prompter.h"
#include "export/ContractTables.h"
#include "ui/ContractListWindow.h"
#include "ui/ToolWindow.h"
#include "ui/WindowSize.h"

namespace ui {

namespace {

using data::MoveState;
constexpr int kTotal = data::kMoveStates; // the row and column of totals

QString contractsWord(qint64 n)
{
    const qint64 tens = n % 100, ones = n % 10;
    return n == 1                                               ? QStringLiteral("umowa")
           : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? QStringLiteral("umowy")
                                                                : QStringLiteral("umów");
}

} // namespace

MovementWindow::MovementWindow(core::Prompter& prompter, QString exportDir, Reader read, QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), exportDir_(std::move(exportDir)), read_(std::move(read))
{
    setObjectName(QStringLiteral("PrzeplywyOkresow"));
    setWindowTitle(QStringLiteral("Przepływy między okresami"));

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    first_ = new QComboBox;
    first_->setObjectName(QStringLiteral("cb_okres1"));
    second_ = new QComboBox;
    second_->setObjectName(QStringLiteral("cb_okres2"));
    measure_ = new QComboBox;
    measure_->setObjectName(QStringLiteral("cb_miara"));
    measure_->addItems({QStringLiteral("liczba umów"), QStringLiteral("saldo na koniec okresu 1"),
                        QStringLiteral("saldo na koniec okresu 2")});
    form->addRow(QStringLiteral("Okres &1:"), first_);
    form->addRow(QStringLiteral("Okres &2:"), second_);
    form->addRow(QStringLiteral("&Pokaż:"), measure_);
    outer->addLayout(form);

    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("l_przeplywy"));
    summary_->setWordWrap(true);
    outer->addWidget(summary_);

    table_ = new QTableWidget;
    table_->setObjectName(QStringLiteral("tw_przeplywy"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    outer->addWidget(table_, 1);

    notes_ = new QLabel;
    notes_->setObjectName(QStringLiteral("l_kilka_wierszy"));
    notes_->setWordWrap(true);
    outer->addWidget(notes_);

    auto* buttons = new QHBoxLayout;
    auto* show = new QPushButton(QStringLiteral("Pokaż &umowy komórki"));
    show->setObjectName(QStringLiteral("bb_umowy"));
    connect(show, &QPushButton::clicked, this, [this] {
        if (table_->currentItem())
            openCell(table_->currentRow(), table_->currentColumn());
    });
    buttons->addWidget(show);
    buttons->addStretch(1);
    addCloseButton(buttons, this);
    closeOnEscape(this);
    outer->addLayout(buttons);

    connect(first_, &QComboBox::currentIndexChanged, this, &MovementWindow::recompute);
    connect(second_, &QComboBox::currentIndexChanged, this, &MovementWindow::recompute);
    connect(measure_, &QComboBox::currentIndexChanged, this, &MovementWindow::fillTable);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &MovementWindow::openCell);

    resize(fittedWindowSize(QSize(1240, 560), QSize(800, 420), screen()));
    fillTable();
}

void MovementWindow::setPeriods(std::vector<MovementPeriod> periods)
{
    periods_ = std::move(periods);
    {
        const QSignalBlocker b1(first_), b2(second_);
        first_->clear();
        second_->clear();
        for (const MovementPeriod& p : periods_) {
            first_->addItem(p.label, p.id);
            second_->addItem(p.label, p.id);
        }
    }
    const int n = int(periods_.size());
    choose(std::max(0, n - 2), n - 1);
}

void MovementWindow::choose(int first, int second)
{
    {
        const QSignalBlocker b1(first_), b2(second_);
        first_->setCurrentIndex(first);
        second_->setCurrentIndex(second);
    }
    recompute();
}

void MovementWindow::recompute()
{
    movement_ = {};
    if (periods_.empty()) {
        summary_->setText(QStringLiteral("W bazie danych sprawozdań nie ma okresu z rejestrem umów: zaimportuj okresy "
                                         "ponownie, aby porównać ich umowy."));
    } else {
        const int a = first_->currentIndex(), b = second_->currentIndex();
        movement_ = read_(first_->currentData().toInt(), second_->currentData().toInt());
        summary_->setText(
            QStringLiteral("Wiersze: stan umowy na koniec okresu 1 (%1), kolumny: na koniec okresu 2 (%2). Umowa jest "
                           "w wierszu zakładki „Aktywne i stracone pożyczki”, gdy ma jego znacznik i saldo większe od "
                           "zera; „nowe” i „spłacone lub nieaktywne” to umowy, których w tym okresie nie ma w żadnym "
                           "wierszu. Sumy wierszy (liczby i salda na koniec okresu 1) to dane zakładki okresu 1, sumy "
                           "kolumn (liczby i salda na koniec okresu 2) – okresu 2; umowa w kilku wierszach liczy się "
                           "raz. Dwukrotne kliknięcie komórki pokazuje jej umowy.")
                .arg(periods_[size_t(a)].label, periods_[size_t(b)].label));
    }
    fillTable();
}

void MovementWindow::fillTable()
{
    const Measure measure = Measure(std::max(0, measure_->currentIndex()));
    table_->clear();
    table_->setRowCount(kTotal + 1);
    table_->setColumnCount(kTotal + 1);
    for (int s = 0; s < data::kMoveStates; ++s) {
        table_->setVerticalHeaderItem(s, new QTableWidgetItem(data::moveStateLabel(MoveState(s), false)));
        // Two lines, so that the columns stay as narrow as their numbers.
        QString heading = data::moveStateLabel(MoveState(s), true);
        if (const qsizetype space = heading.indexOf(QLatin1Char(' ')); space > 0)
            heading[space] = QLatin1Char('\n');
        table_->setHorizontalHeaderItem(s, new QTableWidgetItem(heading));
    }
    table_->setVerticalHeaderItem(kTotal, new QTableWidgetItem(QStringLiteral("razem")));
    table_->setHorizontalHeaderItem(kTotal, new QTableWidgetItem(QStringLiteral("razem")));

    // Totals: row totals in the last column, column totals in the last row.
    std::array<qint64, kTotal + 1> columnCount{};
    std::array<core::Money, kTotal + 1> columnValue;
    const auto text = [measure](qint64 count, core::Money value) {
        return measure == Measure::Count ? QString::number(count) : core::moneyText(value);
    };
    const auto put = [this](int r, int c, const QString& t, bool total) {
        auto* item = new QTableWidgetItem(t);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (total) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        table_->setItem(r, c, item);
    };
    for (int a = 0; a < data::kMoveStates; ++a) {
        qint64 rowCount = 0;
        core::Money rowValue;
        for (int b = 0; b < data::kMoveStates; ++b) {
            const data::MovementCell& cell = movement_.cell(MoveState(a), MoveState(b));
            const core::Money value = measure == Measure::Balance2 ? cell.value2 : cell.value1;
            put(a, b, cell.count() == 0 ? QString() : text(cell.count(), value), false);
            if (cell.count() > 0 && a != b && a != int(MoveState::Outside)) {
                // Moves toward worse rows in one tint, toward better (or repaid) in another.
                const bool worse = b > a && b != int(MoveState::Outside);
                table_->item(a, b)->setBackground(worse ? QColor(0xfc, 0xe4, 0xd6) : QColor(0xe2, 0xef, 0xda));
            }
            rowCount += cell.count();
            rowValue += value;
            columnCount[size_t(b)] += cell.count();
            columnValue[size_t(b)] += value;
        }
        put(a, kTotal, text(rowCount, rowValue), true);
        columnCount[kTotal] += rowCount;
        columnValue[kTotal] += rowValue;
    }
    for (int b = 0; b <= kTotal; ++b)
        put(kTotal, b, text(columnCount[size_t(b)], columnValue[size_t(b)]), true);

    QStringList notes;
    const auto note = [&notes](const char* which, const std::vector<data::MultiRowContract>& list) {
        if (list.empty())
            return;
        QStringList ids;
        for (const data::MultiRowContract& c : list)
            ids << QString::number(c.id);
        notes << QStringLiteral("W okresie %1: %2 %3 w kilku wierszach zakładki naraz (np. aktywna i stracona); w "
                                "tabeli liczone raz, w pierwszym z: stracone, wypowiedziane, opóźnione: %4.")
                     .arg(QString::fromUtf8(which))
                     .arg(list.size())
                     .arg(contractsWord(qint64(list.size())), ids.join(QStringLiteral(", ")));
    };
    note("1", movement_.multiRow1);
    note("2", movement_.multiRow2);
    notes_->setText(notes.join(QLatin1Char('\n')));
    notes_->setVisible(!notes.isEmpty());
}

void MovementWindow::openCell(int row, int column)
{
    if (periods_.empty() || row < 0 || column < 0 || row > kTotal || column > kTotal)
        return;
    std::vector<const data::MovedContract*> list;
    for (int a = 0; a < data::kMoveStates; ++a)
        for (int b = 0; b < data::kMoveStates; ++b)
            if ((row == kTotal || row == a) && (column == kTotal || column == b))
                for (const data::MovedContract& c : movement_.cell(MoveState(a), MoveState(b)).contracts)
                    list.push_back(&c);
    std::sort(list.begin(), list.end(), [](auto* x, auto* y) { return x->id < y->id; });

    const QString from = row == kTotal ? QStringLiteral("wszystkie") : data::moveStateLabel(MoveState(row), false);
    const QString to = column == kTotal ? QStringLiteral("wszystkie") : data::moveStateLabel(MoveState(column), true);
    const QString p1 = first_->currentText(), p2 = second_->currentText();
    ContractList l;
    l.title = QStringLiteral("Umowy przepływu");
    l.heading = QStringLiteral("Okres 1 (%1): %2 → okres 2 (%3): %4").arg(p1, from, p2, to);
    core::Money sum1, sum2;
    spreadsheet::Table& t = l.table.table;
    t.title = QStringLiteral("Przepływ");
    t.header = {QStringLiteral("Umowa"), QStringLiteral("Klient"), QStringLiteral("Saldo na koniec okresu 1"),
                QStringLiteral("Saldo na koniec okresu 2")};
    l.table.keys = {QStringLiteral("umowa"), QStringLiteral("klient"), QStringLiteral("saldo1"),
                    QStringLiteral("saldo2")};
    for (const data::MovedContract* c : list) {
        t.rows.push_back({spreadsheet::Cell::of(c->id), spreadsheet::Cell::of(c->client),
                          spreadsheet::Cell::of(c->balance1), spreadsheet::Cell::of(c->balance2)});
        sum1 += c->balance1;
        sum2 += c->balance2;
    }
    l.summary = QStringLiteral("Razem: %1 %2, saldo na koniec okresu 1: %3, na koniec okresu 2: %4")
                    .arg(list.size())
                    .arg(contractsWord(qint64(list.size())), core::moneyText(sum1), core::moneyText(sum2));
    l.fileName = QStringLiteral("przeplyw_%1_%2")
                     .arg(row == kTotal ? QStringLiteral("wszystkie") : data::moveStateKey(MoveState(row), false),
                          column == kTotal ? QStringLiteral("wszystkie") : data::moveStateKey(MoveState(column), true));
    if (!contracts_) {
        contracts_ = new ContractListWindow(QStringLiteral("UmowyPrzeplywu"), prompter_, exportDir_, this);
        contracts_->setAttribute(Qt::WA_DeleteOnClose);
        connect(contracts_, &QObject::destroyed, this, [this] { contracts_ = nullptr; });
    }
    contracts_->setList(std::move(l));
    contracts_->show();
    contracts_->raise();
    contracts_->activateWindow();
}

} // namespace ui
