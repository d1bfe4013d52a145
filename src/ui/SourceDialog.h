// The modal dialog of one capital source: a new source ("Dodawanie źródła") or a change of an
// existing one ("Edycja źródła"). It only asks; the caller stores what was confirmed.
#pragma once

#include <QDialog>
#include <optional>

#include "core/Money.h"
#include "core/Prompter.h"

class QLineEdit;

namespace ui {

class NumericEdit;

class SourceDialog : public QDialog {
    Q_OBJECT

public:
    // Add mode: empty name, amount 0. Edit mode: the source's name and amount.
    explicit SourceDialog(QWidget* parent = nullptr);
    SourceDialog(const QString& name, core::Money amount, QWidget* parent = nullptr);

    // Where the warnings about a refused amount or a cut paste go (not owned); by default boxes
    // of the dialog.
    void setPrompter(core::Prompter* prompter);

    QString name() const;
    std::optional<core::Money> amount() const;

private:
    void build(bool editing);
    void warn(const QString& text, const QString& caption);

    QLineEdit* name_ = nullptr;
    NumericEdit* amount_ = nullptr;
    core::Prompter* prompter_ = nullptr;
    bool saveRefused_ = false;
};

} // namespace ui
