// A numeric edit field: whole number, decimal or currency; may be empty (reads as 0). Amounts
// are held with four decimals and shown with two; a suffix such as " %" is shown, never held.
#pragma once

#include <QLineEdit>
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

    // The text as the field shows it when not being edited.
    static QString format(Kind kind, std::optional<core::Money> v, const QString& suffix);

signals:
    void valueEdited();                 // the user changed the value
    void valueChanged();                // the value changed, by the user or by code
    void left();                        // the focus left the field (its exit event)

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onTextEdited(const QString& text);
    void showFormatted();

    Kind kind_;
    QString suffix_;
    std::optional<core::Money> value_;
};

} // namespace ui
