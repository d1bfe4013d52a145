// A list of contracts from the period's register in a window of its own: the contracts behind a
// figure ("UmowyPola", opened from a field of "Dane zbiorcze" or "Aktywne i stracone pożyczki")
// or the import's error rows ("RaportBledow", from the menu). Sortable by any column, with its
// count and sum, and saved as CSV or XLSX. Not modal.
#pragma once

#include <QWidget>

#include "export/ContractTables.h"

class QLabel;
class QTableWidget;

namespace core {
class Prompter;
}

namespace ui {

struct ContractList {
    QString title; // the window's title
    QString heading; // what is listed
    QString summary; // how many, and their sum
    QString warning; // shown in red when not empty (the figure differs from the register)
    spreadsheet::KeyedTable table;
    QString fileName; // proposed for the files, without its ending
};

class ContractListWindow : public QWidget {
    Q_OBJECT

public:
    // Messages go to `prompter`; the file dialog opens in `exportDir`.
    ContractListWindow(const QString& objectName, core::Prompter& prompter, QString exportDir,
                       QWidget* parent = nullptr);

    void setList(ContractList list);
    const ContractList& list() const { return list_; }
    QTableWidget* table() const { return table_; }

    // Asks for a file name (the format's ending added when missing) and writes the list there.
    void exportList(spreadsheet::Format format);

private:
    core::Prompter& prompter_;
    QString exportDir_;
    ContractList list_;
    QLabel* heading_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* warning_ = nullptr;
    QTableWidget* table_ = nullptr;
};

} // namespace ui
