// A numeric edit field: whole number, decimal or currency; may be empty (reads as 0). Amounts
// are held with four decimals and shown with two; a suffix such as " %" is shown, never held.
//
// A typed number must fit the database column behind the field: a whole number an INTEGER
// (-2147483648 to 2147483647), any other number a DECIMAL(15,2) (at most 13 digits before the
// point, after rounding to two decimals). While the typed text does not fit, the field goes on
// holding the value it had before the entry began. When the entry ends (the field is left, Enter
// is pressed, or commitEntry() is called before a save) a warning box says why and the field
// shows that previous value again; the focus goes where the user sent it. So the value read from
// the field always fits its column.
#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

#include "core/Money.h"

namespace ui {

class NumericEdit : public QLineEdit {
    Q_OBJECT

public:
    enum class Kind { Whole, Decimal, Currency };

    explicit NumericEdit(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setSuffix(const QString& suffix);
    QString suffix() const { return suffix_; }

    // The held value; nullopt when the field is empty.
    std::optional<core::Money> money() const { return value_; }
    core::Money moneyOrZero() const { return value_.value_or(core::Money()); }
    std::optional<qint64> count() const;
    qint64 countOrZero() const { return count().value_or(0); }

    void setMoney(std::optional<core::Money> v);
    void setCount(std::optional<qint64> v);
    void clearValue() { setMoney(std::nullopt); }

    // Ends the entry being typed: false when the typed number did not fit (warned, previous value
    // shown again). True when there was nothing to end.
    bool commitEntry();

    // Shows the warning about a number that does not fit; by default a warning box of this window.
    using Warn = std::function<void(const QString& text, const QString& caption)>;
    void setWarn(Warn warn) { warn_ = std::move(warn); }

    // The text as the field shows it when not being edited.
    static QString format(Kind kind, std::optional<core::Money> v, const QString& suffix);

    // What a typed text (without suffix) amounts to for a field of `kind`.
    enum class Reading { Empty, Number, NotNumber, TooBig, TooSmall };
    struct Typed {
        Reading reading = Reading::Empty;
        std::optional<core::Money> value; // Number only
    };
    static Typed read(Kind kind, const QString& text);
    // The warning for TooBig or TooSmall, and its caption.
    static QString rangeWarning(Kind kind, Reading reading);
    static const QString kRangeCaption;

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
    std::optional<core::Money> value_;
    std::optional<core::Money> beforeEntry_; // the value when the user began typing
    bool typing_ = false; // an entry is under way: text typed, not yet ended
    Warn warn_;
};

} // namespace ui
