#include "ui/NumericEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

#include "core/Formats.h"
#include "ui/QtPrompter.h"

namespace ui {

namespace {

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

core::NumberKind numberKind(NumericEdit::Kind kind)
{
    switch (kind) {
    case NumericEdit::Kind::Whole: return core::NumberKind::Count;
    case NumericEdit::Kind::Ratio: return core::NumberKind::Ratio;
    case NumericEdit::Kind::Decimal:
    case NumericEdit::Kind::Currency: break;
    }
    return core::NumberKind::Amount;
}

// The refused text as a warning quotes it: on one line, long ones shortened.
QString quoted(const QString& typed)
{
    QString t = typed;
    for (QChar& c : t)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (t.size() > 40)
        t = t.left(39) + QChar(0x2026);
    return QStringLiteral("\u201E") + t + QStringLiteral("\u201D");
}

} // namespace

const QString NumericEdit::kRangeCaption = QStringLiteral("Błąd!");

NumericEdit::NumericEdit(Kind kind, QWidget* parent) : QLineEdit(parent), kind_(kind)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &NumericEdit::onTextEdited);
}

void NumericEdit::setSuffix(const QString& suffix)
{
    suffix_ = suffix;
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
    return core::readTypedNumber(text, numberKind(kind));
}

QString NumericEdit::refusal(Kind kind, Reading reading, const QString& label, const QString& typed)
{
    const QString field = label.isEmpty() ? QString() : QStringLiteral(" w polu \u201E%1\u201D").arg(label);
    const QString point = core::localeDecimalSeparator();
    QString text;
    switch (reading) {
    case Reading::TooBig:
    case Reading::TooSmall: {
        const bool small = reading == Reading::TooSmall;
        const QString limit =
            kind == Kind::Whole ? grouped(small ? core::kCountMin : core::kCountMax) : decimalLimit(small);
        text = QStringLiteral("Liczba") + field
               + (small ? QStringLiteral(" jest za mała. Najmniejsza dopuszczalna wartość to ")
                        : QStringLiteral(" jest za duża. Największa dopuszczalna wartość to "))
               + limit + QLatin1Char('.');
        break;
    }
    case Reading::Empty:
    case Reading::Number:
    case Reading::NotNumber:
        text = QStringLiteral("Tekst ") + quoted(typed) + field;
        switch (kind) {
        case Kind::Whole:
            text += QStringLiteral(" nie jest liczbą całkowitą. Wpisz samą liczbę, na przykład 1500 albo 1\u00a0500.");
            break;
        case Kind::Ratio:
            text += QStringLiteral(" nie jest jedną liczbą. Wpisz ją cyframi, na przykład 12") + point
                    + QStringLiteral("5.");
            break;
        case Kind::Decimal:
        case Kind::Currency:
            text += QStringLiteral(" nie jest jedną liczbą. Kwotę wpisz cyframi, na przykład 1500") + point
                    + QStringLiteral("50 albo 1\u00a0500") + point + QStringLiteral("50.");
            break;
        }
        break;
    }
    return text + QStringLiteral("\rPrzywrócono poprzednią wartość.");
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
    refusedJustNow_ = false;
    if (!typing_) {
        typing_ = true;
        beforeEntry_ = value_;
    }
    const Typed typed = read(kind_, bareText());
    switch (typed.reading) {
    case Reading::Number: value_ = typed.value; break;
    case Reading::Empty: value_.reset(); break;
    // Until the entry ends the field holds what it held before, so a save meanwhile stores that.
    case Reading::NotNumber:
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
    const QString typed = bareText();
    const Reading reading = read(kind_, typed).reading;
    if (reading == Reading::Number || reading == Reading::Empty)
        return true;
    // The previous value is back on screen before the box appears.
    setMoney(beforeEntry_);
    const QString text = refusal(kind_, reading, label_, typed);
    if (warn_)
        warn_(text, kRangeCaption);
    else
        QtPrompter(window()).warning(text, kRangeCaption);
    refusedJustNow_ = true;
    QTimer::singleShot(0, this, [this] { refusedJustNow_ = false; });
    return false;
}

void NumericEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // Leaving for another window or a popup is not leaving the field.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    const bool taken = commitEntry();
    showFormatted();
    emit left();
    // A refused entry keeps the field for the next one, as the tax number check does.
    if (!taken && isVisible() && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

void NumericEdit::keyPressEvent(QKeyEvent* e)
{
    // Enter ends the entry; a refused one keeps the Enter from reaching a dialog.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !commitEntry()) {
        e->accept();
        return;
    }
    // The keypad's separator key types the locale's decimal separator, whichever character its
    // layout gives. The main keyboard's '.' and ',' type themselves: "1.500,50" groups thousands.
    if (kind_ != Kind::Whole && !isReadOnly() && (e->modifiers() & Qt::KeypadModifier)
        && (e->text() == QLatin1String(".") || e->text() == QLatin1String(","))) {
        insert(QString(core::localeDecimalSeparator()));
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace ui
