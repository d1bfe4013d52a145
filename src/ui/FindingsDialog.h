// What the report check found, shown before the XML file is written ("Zapisz do pliku"): the
// findings in a list, errors first; the user writes the file anyway or goes back to mend them.
// Double-clicking a finding that names a field closes the dialog and shows that field.
#pragma once

#include <QDialog>

#include <vector>

#include "check/ReportCheck.h"

class QLabel;
class QTableWidget;

namespace ui {

class FindingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit FindingsDialog(std::vector<check::Finding> findings, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    // The field of the finding the user double-clicked (the dialog was rejected); empty otherwise.
    QString pickedField() const { return pickedField_; }

private:
    std::vector<check::Finding> findings_;
    QTableWidget* table_ = nullptr;
    QString pickedField_;
};

} // namespace ui
