// A numeric edit field: whole number, decimal, ratio or currency; may be empty (reads as 0).
// Amounts are held with four decimals and shown with two; a suffix such as " %" is shown, never
// held.
//
// What is typed is read by core::readTypedNumber ("1.500,50" and "1 500,50" are 1500.50 in a
// Polish locale) and must fit the database column behind the field: a whole number an INTEGER,
// any other number a DECIMAL(15,2). While the typed text is not such a number, the field goes on
// holding the value it had before the entry began. When the entry ends (the field is left, Enter
// is pressed, or commitEntry() is called before a save) a warning that names the field says why,
// the field shows that previous value again and keeps the focus for a new entry. So the value
// read from the field is never one the user did not type, and always fits its column.
#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

#include "core/Money.h"
#include "core/TypedNumber.h"

namespace ui {

class NumericEdit : public QLineEdit {
    Q_OBJECT

public:
    enum class Kind { Whole, Decimal, Ratio, Currency };

    explicit NumericEdit(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setSuffix(const QString& suffix);
    QString suffix() const { return suffix_; }
    // What the warnings call the field: its label as the window shows it.
    void setLabel(const QString& label) { label_ = label; }
    QString label() const { return label_; }

    // The held value; nullopt when the field is empty.
    std::optional<core::Money> money() const { return value_; }
    core::Money moneyOrZero() const { return value_.value_or(core::Money()); }
    std::optional<qint64> count() const;
    qint64 countOrZero() const { return count().value_or(0); }

    void setMoney(std::optional<core::Money> v);
    void setCount(std::optional<qint64> v);
    void clearValue() { setMoney(std::nullopt); }

    // Ends the entry being typed: false when the typed text was refused (warned, previous value
    // shown again). True when there was nothing to end.
    bool commitEntry();
    // True from a refusal until the event loop runs again: a button pressed with a refused entry
    // in this field (the press took the focus from it) does not go on with the previous value.
    bool refusedJustNow() const { return refusedJustNow_; }

    // Shows the warning about a refused entry; by default a warning box of this window.
    using Warn = std::function<void(const QString& text, const QString& caption)>;
    void setWarn(Warn warn) { warn_ = std::move(warn); }

    // The text as the field shows it when not being edited.
    static QString format(Kind kind, std::optional<core::Money> v, const QString& suffix);

    // What a typed text (without suffix) amounts to for a field of `kind`.
    using Reading = core::NumberReading;
    using Typed = core::TypedNumber;
    static Typed read(Kind kind, const QString& text);
    // The warning for a refused entry (NotNumber, TooBig or TooSmall) of the field called `label`
    // that held `typed`, and its caption.
    static QString refusal(Kind kind, Reading reading, const QString& label, const QString& typed);
    static const QString kRangeCaption; // the caption of every refusal

signals:
    void valueEdited(); // the user changed the value
    void valueChanged(); // the value changed, by the user or by code
    void left(); // the focus left the field (its exit event)

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onTextEdited(const QString& text);
    void showFormatted();
    QString bareText() const;

    Kind kind_;
    QString suffix_;
    QString label_;
    std::optional<core::Money> value_;
    std::optional<core::Money> beforeEntry_; // the value when the user began typing
    bool typing_ = false; // an entry is under way: text typed, not yet ended
    bool refusedJustNow_ = false;
    Warn warn_;
};

} // namespace ui
