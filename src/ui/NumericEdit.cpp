#include "ui/NumericEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QValidator>

#include "core/Formats.h"
#include "ui/QtPrompter.h"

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
        if (kind_ == NumericEdit::Kind::Whole)
            return whole.match(t).hasMatch() ? Acceptable : Invalid;
        // Amounts may keep the grouping they are shown with (blanks, or the locale's own
        // character, as in "1,500.00"), so that editing a shown amount is accepted.
        const QLocale locale;
        QString extra;
        for (QChar c : locale.groupSeparator() + locale.decimalPoint())
            extra += QStringLiteral("\\x{%1}").arg(c.unicode(), 0, 16);
        const QRegularExpression decimal(QStringLiteral("^-?[\\d\\s%1]*([.,%1]\\d{0,4})?$").arg(extra));
        return decimal.match(t).hasMatch() ? Acceptable : Invalid;
    }

private:
    NumericEdit::Kind kind_;
    QString suffix_;
};

// The columns behind the fields: INTEGER for whole numbers, DECIMAL(15,2) for the others.
constexpr qint64 kWholeMax = 2147483647;
constexpr qint64 kWholeMin = -2147483648LL;
constexpr qint64 kDecimalBound = 10000000000000LL * core::Money::Scale; // 10^13, excluded

// Digits in groups of three with no-break spaces, as a Polish reader writes a large number.
QString grouped(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QChar(0x00A0));
    return (n < 0 ? QStringLiteral("-") : QString()) + digits;
}

QString decimalLimit(bool negative)
{
    return grouped(negative ? -9999999999999LL : 9999999999999LL) + core::localeDecimalSeparator()
           + QStringLiteral("99");
}

} // namespace

const QString NumericEdit::kRangeCaption = QStringLiteral("Błąd!");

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
    typing_ = false;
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
    if (kind == Kind::Currency)
        return core::moneyText(*v) + suffix;
    const qint64 cents = v->roundedTo(2).raw() / 100;
    const qint64 whole = (cents < 0 ? -cents : cents) / 100;
    const qint64 frac = (cents < 0 ? -cents : cents) % 100;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(whole) + core::localeDecimalSeparator()
           + QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0')) + suffix;
}

NumericEdit::Typed NumericEdit::read(Kind kind, const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // What the number looks like without any grouping (blanks, or the locale's character as in
    // "1,500.00"), to tell a number too long for any type from a text that is no number.
    t.removeIf([](QChar c) { return c.isSpace(); });
    QString shape = t;
    const QString group = QLocale().groupSeparator();
    if (kind != Kind::Whole && !group.isEmpty() && group != QLocale().decimalPoint())
        shape.remove(group);
    static const QRegularExpression numberShape(QStringLiteral("^([+-]?)(\\d+)([.,]\\d*)?$"));
    const QRegularExpressionMatch m = numberShape.match(kind == Kind::Whole ? t : shape);
    const Reading outside = t.startsWith(QLatin1Char('-')) ? Reading::TooSmall : Reading::TooBig;
    if (kind == Kind::Whole) {
        if (!m.hasMatch() || m.hasCaptured(3))
            return {Reading::NotNumber, std::nullopt};
        QString digits = m.captured(2);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() > 10)
            return {outside, std::nullopt};
        const qint64 n = (outside == Reading::TooSmall ? -1 : 1) * digits.toLongLong();
        if (n > kWholeMax || n < kWholeMin)
            return {outside, std::nullopt};
        return {Reading::Number, core::Money::fromInt(n)};
    }
    const std::optional<core::Money> v = core::readAmount(text);
    if (!v)
        return {m.hasMatch() ? outside : Reading::NotNumber, std::nullopt};
    // The column keeps two decimals, and 9999999999999.995 rounds past its largest value.
    const qint64 rounded = v->roundedTo(2).raw();
    if (rounded >= kDecimalBound || rounded <= -kDecimalBound)
        return {outside, std::nullopt};
    return {Reading::Number, v};
}

QString NumericEdit::rangeWarning(Kind kind, Reading reading)
{
    const bool small = reading == Reading::TooSmall;
    const QString limit = kind == Kind::Whole ? grouped(small ? kWholeMin : kWholeMax) : decimalLimit(small);
    return (small ? QStringLiteral("Liczba jest za mała. Najmniejsza dopuszczalna wartość to ")
                  : QStringLiteral("Liczba jest za duża. Największa dopuszczalna wartość to "))
           + limit + QStringLiteral(".\rPrzywrócono poprzednią wartość.");
}

void NumericEdit::showFormatted()
{
    const QString t = format(kind_, value_, suffix_);
    if (t != text())
        setText(t);
}

QString NumericEdit::bareText() const
{
    QString t = text();
    const QString bare = suffix_.trimmed();
    if (!bare.isEmpty() && t.endsWith(bare))
        t = t.left(t.size() - bare.size());
    return t.trimmed();
}

void NumericEdit::onTextEdited(const QString&)
{
    if (!typing_) {
        typing_ = true;
        beforeEntry_ = value_;
    }
    const Typed typed = read(kind_, bareText());
    switch (typed.reading) {
    case Reading::Number: value_ = typed.value; break;
    case Reading::Empty:
    case Reading::NotNumber: value_.reset(); break;
    // Until the entry ends the field holds what it held before, so a save meanwhile stores that.
    case Reading::TooBig:
    case Reading::TooSmall: value_ = beforeEntry_; break;
    }
    emit valueEdited();
    emit valueChanged();
}

bool NumericEdit::commitEntry()
{
    if (!typing_)
        return true;
    typing_ = false;
    const Reading reading = read(kind_, bareText()).reading;
    if (reading != Reading::TooBig && reading != Reading::TooSmall)
        return true;
    // The previous value is back on screen before the box appears.
    setMoney(beforeEntry_);
    const QString text = rangeWarning(kind_, reading);
    if (warn_)
        warn_(text, kRangeCaption);
    else
        QtPrompter(window()).warning(text, kRangeCaption);
    return false;
}

void NumericEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving for another window or a popup is not leaving the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    commitEntry();
    showFormatted();
    emit left();
}

void NumericEdit::keyPressEvent(QKeyEvent* e)
{
    // Enter ends the entry; a number that does not fit keeps the Enter from reaching a dialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !commitEntry()) {
        e->accept();
        return;
    }
    // A separator key types the locale's separator, whichever of '.' and ',' was pressed.
    if (kind_ != Kind::Whole && !isReadOnly() && (e->text() == QLatin1String(".") || e->text() == QLatin1String(","))) {
        insert(QString(core::localeDecimalSeparator()));
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace ui
