#include "ui/NumericEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QValidator>

#include "core/Formats.h"

namespace ui {

namespace {

// Accepts what can still become a number of the field's kind, with or without its suffix.
class NumberValidator : public QValidator {
public:
    NumberValidator(NumericEdit::Kind kind, QObject* parent) : QValidator(parent), kind_(kind) {}
    void setSuffix(const QString& s) { suffix_ = s; }

    State validate(QString& input, int&) const override
    {
        QString t = input;
        const QString bare = suffix_.trimmed();
        if (!bare.isEmpty() && t.endsWith(bare))
            t = t.left(t.size() - bare.size());
        t = t.trimmed();
        static const QRegularExpression whole(QStringLiteral("^-?\\d*$"));
        static const QRegularExpression decimal(QStringLiteral("^-?\\d*([.,]\\d{0,4})?$"));
        const auto& re = kind_ == NumericEdit::Kind::Whole ? whole : decimal;
        return re.match(t).hasMatch() ? Acceptable : Invalid;
    }

private:
    NumericEdit::Kind kind_;
    QString suffix_;
};

} // namespace

NumericEdit::NumericEdit(Kind kind, QWidget* parent) : QLineEdit(parent), kind_(kind)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new NumberValidator(kind, this));
    connect(this, &QLineEdit::textEdited, this, &NumericEdit::onTextEdited);
}

void NumericEdit::setSuffix(const QString& suffix)
{
    suffix_ = suffix;
    static_cast<NumberValidator*>(const_cast<QValidator*>(validator()))->setSuffix(suffix);
    showFormatted();
}

std::optional<qint64> NumericEdit::count() const
{
    if (!value_)
        return std::nullopt;
    return value_->roundedTo(0).raw() / core::Money::Scale;
}

void NumericEdit::setMoney(std::optional<core::Money> v)
{
    if (v && kind_ == Kind::Whole)
        v = v->roundedTo(0);
    const bool changed = v != value_;
    value_ = v;
    showFormatted();
    if (changed)
        emit valueChanged();
}

void NumericEdit::setCount(std::optional<qint64> v)
{
    setMoney(v ? std::optional<core::Money>(core::Money::fromInt(*v)) : std::nullopt);
}

QString NumericEdit::format(Kind kind, std::optional<core::Money> v, const QString& suffix)
{
    if (!v)
        return {};
    if (kind == Kind::Whole)
        return QString::number(v->roundedTo(0).raw() / core::Money::Scale) + suffix;
    const qint64 cents = v->roundedTo(2).raw() / 100;
    const qint64 whole = (cents < 0 ? -cents : cents) / 100;
    const qint64 frac = (cents < 0 ? -cents : cents) % 100;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + core::localeDecimalSeparator()
        + QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0')) + suffix;
}

void NumericEdit::showFormatted()
{
    const QString t = format(kind_, value_, suffix_);
    if (t != text())
        setText(t);
}

void NumericEdit::onTextEdited(const QString& text)
{
    QString t = text;
    const QString bare = suffix_.trimmed();
    if (!bare.isEmpty() && t.endsWith(bare))
        t = t.left(t.size() - bare.size());
    t = t.trimmed();
    if (t.isEmpty()) {
        value_.reset();
    } else if (kind_ == Kind::Whole) {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        value_ = ok ? std::optional<core::Money>(core::Money::fromInt(n)) : std::nullopt;
    } else {
        value_ = core::Money::parse(t);
    }
    emit valueEdited();
    emit valueChanged();
}

void NumericEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
}

void NumericEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving for another window or a popup is not leaving the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    showFormatted();
    emit left();
}

void NumericEdit::keyPressEvent(QKeyEvent* e)
{
    // A separator key types the locale's separator, whichever of '.' and ',' was pressed.
    if (kind_ != Kind::Whole && !isReadOnly() && (e->text() == QLatin1String(".") || e->text() == QLatin1String(","))) {
        insert(QString(core::localeDecimalSeparator()));
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace ui
