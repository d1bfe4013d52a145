// "Przepływy między okresami": two periods with registers chosen in two lists, and how their
// contracts moved between the rows of tab "Aktywne i stracone pożyczki" as a table (the first
// period's state down, the second's across, with totals) of counts or either period's balances.
// A double-click on a cell lists its contracts. Not modal; opened from "Historia portfela".
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "data/Movement.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace core {
class Prompter;
}

namespace ui {

class ContractListWindow;

struct MovementPeriod {
    int id = 0; // ID_OK
    QString label; // "2013-01-01 – 2013-12-31"
};

class MovementWindow : public QWidget {
    Q_OBJECT

public:
    using Reader = std::function<data::Movement(int firstId, int secondId)>;
    enum class Measure { Count, Balance1, Balance2 };

    // `read` computes the movement of two periods; messages go to `prompter`, the contract lists'
    // files to `exportDir`.
    MovementWindow(core::Prompter& prompter, QString exportDir, Reader read, QWidget* parent = nullptr);

    // The periods with a register in date order; the last two are chosen.
    void setPeriods(std::vector<MovementPeriod> periods);
    // Shows the movement of the two periods at these indexes of the lists.
    void choose(int first, int second);

    const data::Movement& movement() const { return movement_; }
    QTableWidget* table() const { return table_; }
    QComboBox* firstBox() const { return first_; }
    QComboBox* secondBox() const { return second_; }
    QComboBox* measureBox() const { return measure_; }
    // The list a double-click opened (nullptr before).
    ContractListWindow* contractWindow() const { return contracts_; }
    // Opens the contracts of the cell at (row, column); the totals' cells list a whole row/column.
    void openCell(int row, int column);

private:
    void recompute();
    void fillTable();

    core::Prompter& prompter_;
    QString exportDir_;
    Reader read_;
    std::vector<MovementPeriod> periods_;
    data::Movement movement_;
    QComboBox* first_ = nullptr;
    QComboBox* second_ = nullptr;
    QComboBox* measure_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* notes_ = nullptr;
    QTableWidget* table_ = nullptr;
    ContractListWindow* contracts_ = nullptr;
};

} // namespace ui
