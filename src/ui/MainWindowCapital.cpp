// The capital tab: group pick, components and capital sources. The work is period::Capital's;
// these slots show its results in the grids and pass the user's choices to it.
#include <QComboBox>
#include <QLineEdit>
#include <QModelIndex>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "core/Formats.h"
#include "period/Capital.h"
#include "ui/AddComponentDialog.h"
#include "ui/MainWindow.h"
#include "ui/NumericEdit.h"
#include "ui/SourceDialog.h"
#include "ui/TypingLimit.h"
#include "ui/XmlSafeInput.h"

namespace ui {

namespace {

// Columns of JvDBGrid1 and JvDBGrid2.
enum ComponentColumn { cRodzaj = 0, cWartosc = 1, cIdSkl = 2, cSzczegoly = 3 };
enum SourceColumn { sId = 0, sNazwa = 1, sKwota = 2 };

// Amounts of the grids in the money format (the locale's grouping, two decimals).
QString gridAmount(std::optional<core::Money> m)
{
    return m ? core::moneyText(*m) : QString();
}

QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidgetItem* amountItem(std::optional<core::Money> m, bool editable)
{
    auto* item = editable ? new QTableWidgetItem(gridAmount(m)) : readOnlyItem(gridAmount(m));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value as read, so an edit that is no number can be undone.
    item->setData(Qt::UserRole, m ? QVariant(m->raw()) : QVariant());
    return item;
}

std::optional<core::Money> heldAmount(const QTableWidgetItem* item)
{
    const QVariant v = item->data(Qt::UserRole);
    if (!v.isValid())
        return std::nullopt;
    return core::Money::fromRaw(v.toLongLong());
}

// Watches the component grid's edits once the first group is shown.
const char* const kEditsWatched = "tarvorsEditsWatched";

// KAPITAL_FUND.SZCZEGOLY
constexpr int kDetailLength = 100;

// What the warnings call a cell of the component grid: its column and the row's component.
QString cellLabel(const QTableWidget* grid, int row, int col)
{
    const QTableWidgetItem* header = grid->horizontalHeaderItem(col);
    const QTableWidgetItem* kind = grid->item(row, cRodzaj);
    const QString name = header ? header->text().trimmed() : QString();
    return kind && !kind->text().isEmpty() ? name + QStringLiteral(" (") + kind->text() + QLatin1Char(')') : name;
}

// The detail cell's editor holds back typing at the column's length and takes none of the
// characters the report file cannot hold, as the text fields of the window do.
class DetailEditors : public QStyledItemDelegate {
public:
    DetailEditors(QTableWidget* grid, TypingWarn warn) : QStyledItemDelegate(grid), grid_(grid), warn_(std::move(warn))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            limitTyping(edit, kDetailLength, cellLabel(grid_, index.row(), index.column()), warn_);
            refuseXmlForbiddenCharacters(edit);
        }
        return editor;
    }

private:
    QTableWidget* grid_;
    TypingWarn warn_;
};

} // namespace

static AddComponentDialog* addDialog(MainWindow& w)
{
    return w.findChild<AddComponentDialog*>(QStringLiteral("Tdodaj_s"));
}

static void showGroupSum(MainWindow& w, std::optional<core::Money> sum)
{
    w.numeric(QStringLiteral("JvValidateEdit7"))->setMoney(sum);
}

static void showGroup(MainWindow& w, const period::GroupView& view)
{
    QTableWidget* grid = w.componentGrid();
    const QSignalBlocker block(grid);
    grid->setRowCount(0);
    grid->setRowCount(int(view.rows.size()));
    for (int r = 0; r < int(view.rows.size()); ++r) {
        const period::ComponentRow& c = view.rows[size_t(r)];
        grid->setItem(r, cRodzaj, readOnlyItem(c.rodzajNazwa));
        grid->setItem(r, cWartosc, amountItem(c.wartosc, true));
        grid->setItem(r, cIdSkl, readOnlyItem(QString::number(c.idSkl)));
        auto* detail = new QTableWidgetItem(c.szczegoly);
        detail->setData(Qt::UserRole, c.szczegoly); // as stored, so a refused edit can be undone
        grid->setItem(r, cSzczegoly, detail);
    }
    showGroupSum(w, view.sum);
}

// A WARTOSC or SZCZEGOLY cell edited: the row's values go to the database at once. A cell shows
// only what is stored: an edit that is refused, or whose store fails, shows the stored value
// again, with the reason.
static void componentCellChanged(MainWindow& w, QTableWidgetItem* item)
{
    const int col = item->column();
    if (col != cWartosc && col != cSzczegoly)
        return;
    QTableWidget* grid = w.componentGrid();
    const int row = item->row();
    QTableWidgetItem* value = grid->item(row, cWartosc);
    QTableWidgetItem* detail = grid->item(row, cSzczegoly);
    QTableWidgetItem* id = grid->item(row, cIdSkl);
    if (!value || !detail || !id)
        return;

    core::ComponentEdit edit;
    edit.idSkl = id->text().toInt();
    edit.szczegoly = detail->data(Qt::UserRole).toString();
    edit.wartosc = heldAmount(value);
    const auto showStored = [&] {
        const QSignalBlocker block(grid);
        value->setText(gridAmount(heldAmount(value)));
        detail->setText(detail->data(Qt::UserRole).toString());
    };
    if (col == cWartosc) {
        const QString typed = value->text();
        const NumericEdit::Typed read = NumericEdit::read(NumericEdit::Kind::Currency, typed);
        using Reading = NumericEdit::Reading;
        if (read.reading != Reading::Number && read.reading != Reading::Empty) {
            showStored();
            grid->setCurrentItem(value);
            w.prompter().warning(
                NumericEdit::refusal(NumericEdit::Kind::Currency, read.reading, cellLabel(grid, row, col), typed),
                NumericEdit::kRangeCaption);
            return;
        }
        // The column holds two decimals.
        edit.wartosc = read.value ? std::optional<core::Money>(read.value->roundedTo(2)) : std::nullopt;
        std::optional<core::Money> sum;
        try {
            sum = period::componentValueChanged(w.session(), w.shown(), edit);
        } catch (...) {
            showStored();
            throw;
        }
        {
            const QSignalBlocker block(grid);
            value->setData(Qt::UserRole, edit.wartosc ? QVariant(edit.wartosc->raw()) : QVariant());
            value->setText(gridAmount(edit.wartosc));
        }
        showGroupSum(w, sum);
    } else {
        edit.szczegoly = detail->text();
        try {
            period::componentDetailChanged(w.session(), w.shown(), edit, cellLabel(grid, row, col));
        } catch (...) {
            showStored();
            grid->setCurrentItem(detail);
            throw;
        }
        const QSignalBlocker block(grid);
        detail->setData(Qt::UserRole, edit.szczegoly);
    }
}

void MainWindow::onGrupaPicked(int index)
{
    QComboBox* grupa = combo(QStringLiteral("cb_grupa"));
    const QString name = index >= 0 ? grupa->itemText(index) : grupa->currentText();
    if (!grid1_->property(kEditsWatched).toBool()) {
        grid1_->setProperty(kEditsWatched, true);
        grid1_->setItemDelegateForColumn(cSzczegoly,
                                         new DetailEditors(grid1_, [this](const QString& text, const QString& caption) {
                                             prompter().warning(text, caption);
                                         }));
        connect(grid1_, &QTableWidget::itemChanged, this,
                [this](QTableWidgetItem* item) { guard([this, item] { componentCellChanged(*this, item); }); });
    }
    showGroup(*this, period::pickGroup(session_, shown_, name));
    if (AddComponentDialog* dialog = addDialog(*this))
        dialog->refreshChoices();
    setButtonEnabled(QStringLiteral("bb_dskl"), true);
    setButtonEnabled(QStringLiteral("bb_uskl"), true);
}

void MainWindow::onDsklClicked()
{
    AddComponentDialog* dialog = addDialog(*this);
    if (!dialog) {
        dialog = new AddComponentDialog(session_, shown_, prompter(), this);
        dialog->setGuard([this](const std::function<void()>& fn) { return guard(fn); });
        connect(dialog, &AddComponentDialog::componentAdded, this,
                [this](const period::GroupView& view) { showGroup(*this, view); });
        dialog->refreshChoices();
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void MainWindow::onUsklClicked()
{
    std::optional<qint32> current;
    const int row = grid1_->currentRow();
    if (row >= 0 && grid1_->item(row, cIdSkl))
        current = grid1_->item(row, cIdSkl)->text().toInt();
    if (const std::optional<period::GroupView> view = period::removeComponent(session_, shown_, prompter(), current))
        showGroup(*this, *view);
}

void MainWindow::onCapitalTabEntered()
{
    if (!shown_.period.loaded)
        return;
    showGroupSum(*this, period::groupSum(session_, shown_, period::groupCode(shown_, shown_.pickedGroup)));
}

void MainWindow::onDzrodClicked()
{
    SourceDialog dialog(this);
    dialog.setPrompter(&prompter());
    if (dialog.exec() != QDialog::Accepted)
        return;
    period::addSource(session_, shown_, dialog.name(), dialog.amount());
    refreshSourcesGrid();
}

void MainWindow::onSourcesDoubleClicked(const QModelIndex& index)
{
    const int row = index.isValid() ? index.row() : grid2_->currentRow();
    if (row < 0 || row >= grid2_->rowCount() || !grid2_->item(row, sId))
        return;
    const qint32 id = grid2_->item(row, sId)->text().toInt();
    if (id <= 0)
        return;
    SourceDialog dialog(grid2_->item(row, sNazwa)->text(),
                        heldAmount(grid2_->item(row, sKwota)).value_or(core::Money()), this);
    dialog.setPrompter(&prompter());
    if (dialog.exec() != QDialog::Accepted)
        return;
    period::editSource(session_, shown_, id, dialog.name(), dialog.amount());
    refreshSourcesGrid();
}

void MainWindow::onUzrodClicked()
{
    const int row = grid2_->currentRow();
    if (row < 0 || !grid2_->item(row, sId))
        return;
    if (period::removeSource(session_, shown_, grid2_->item(row, sId)->text().toInt()))
        refreshSourcesGrid();
}

void MainWindow::refreshSourcesGrid()
{
    grid2_->setRowCount(0);
    if (!shown_.sourcesListOpen)
        return;
    const std::vector<core::CapitalSource> sources = period::sources(session_, shown_);
    grid2_->setRowCount(int(sources.size()));
    for (int r = 0; r < int(sources.size()); ++r) {
        const core::CapitalSource& s = sources[size_t(r)];
        grid2_->setItem(r, sId, readOnlyItem(QString::number(s.id)));
        grid2_->setItem(r, sNazwa, readOnlyItem(s.nazwa));
        grid2_->setItem(r, sKwota, amountItem(s.kwota, false));
    }
}

} // namespace ui
