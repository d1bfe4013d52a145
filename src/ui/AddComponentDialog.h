// Tdodaj_s: the non-modal dialog that adds a component of the picked group to the period's loan
// capital. Its component list follows the group picked in the main window, even while it is open.
#pragma once

#include <QDialog>
#include <functional>

#include "period/Capital.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace core {
class Prompter;
struct ShownPeriod;
} // namespace core
namespace data {
struct Session;
}

namespace ui {

class AnswerList;
class NumericEdit;

class AddComponentDialog : public QDialog {
    Q_OBJECT

public:
    // Works on the window's period `shown` and tells through its `prompter` (neither owned).
    AddComponentDialog(data::Session& session, core::ShownPeriod& shown, core::Prompter& prompter,
                       QWidget* parent = nullptr);

    // Runs an action the way the main window runs its own: an error goes to the default error display.
    void setGuard(std::function<bool(const std::function<void()>&)> guard) { guard_ = std::move(guard); }

    // cb_skl: an empty item, then the component table of the picked group.
    void refreshChoices();
    // Hides the detail inputs and empties the component, the value and the list detail.
    void resetInputs();

signals:
    // A component was stored: the picked group as it stands now.
    void componentAdded(const period::GroupView& view);

protected:
    void reject() override; // Esc
    void closeEvent(QCloseEvent* e) override;

private:
    void onComponentPicked();
    void onSave();

    data::Session& session_;
    core::ShownPeriod& shown_;
    core::Prompter& prompter_;
    std::function<bool(const std::function<void()>&)> guard_;
    AnswerList* skl_;
    QLabel* lUl_;
    AnswerList* szcz_;
    QLabel* lU_;
    QLineEdit* uw_;
    NumericEdit* kap_;
    QPushButton* save_;
    bool saveRefused_ = false;
};

} // namespace ui
