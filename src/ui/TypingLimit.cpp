#include "ui/TypingLimit.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QValidator>

#include "ui/QtPrompter.h"
#include "ui/UserEdit.h"

namespace ui {

const QString kPasteCutCaption = QStringLiteral("Uwaga !");

namespace {

class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int maxLength, QString label, TypingWarn warn)
        : QValidator(edit), edit_(edit), max_(maxLength), label_(std::move(label)), warn_(std::move(warn))
    {
        // The validator runs before textChanged, so `before_` is still the text before the edit.
        before_ = edit->text();
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { before_ = t; });
    }

    State validate(QString& input, int& pos) const override
    {
        const qsizetype allowed = std::max(qsizetype(max_), before_.size());
        if (input.size() <= allowed || !isUserEdit(edit_))
            return Acceptable;
        const Inserted in = insertedPart(before_, input, pos);
        // One character typed past the limit is held back, as a full field does.
        if (in.size() <= 1)
            return Invalid;
        // What was put in is cut at its end to what fits; a pair of surrogates stays whole.
        qsizetype cut = std::min(input.size() - allowed, in.size());
        qsizetype from = in.end - cut;
        if (from > in.start && input[from - 1].isHighSurrogate() && input[from].isLowSurrogate()) {
            --from;
            ++cut;
        }
        input.remove(from, cut);
        pos = int(from);
        tell(in.size(), in.size() - cut);
        return Acceptable;
    }

private:
    // After the edit has ended: a box in the middle of it would run the event loop in there.
    void tell(qsizetype pasted, qsizetype kept) const
    {
        const QString text = pasteCutWarning(label_, max_, pasted, kept);
        QTimer::singleShot(0, edit_, [edit = QPointer<QLineEdit>(edit_), warn = warn_, text] {
            if (!edit)
                return;
            if (warn)
                warn(text, kPasteCutCaption);
            else
                QtPrompter(edit->window()).warning(text, kPasteCutCaption);
        });
    }

    QLineEdit* edit_;
    int max_;
    QString label_;
    TypingWarn warn_;
    QString before_;
};

} // namespace

QString pasteCutWarning(const QString& label, int maxLength, qsizetype pasted, qsizetype kept)
{
    const QString field =
        label.isEmpty() ? QStringLiteral("To pole") : QStringLiteral("Pole \u201E%1\u201D").arg(label);
    if (kept == 0)
        return field
               + QStringLiteral(" mieści najwyżej %1 znaków i jest już pełne: nie wklejono nic z %2 znaków.")
                     .arg(maxLength)
                     .arg(pasted);
    return field
           + QStringLiteral(" mieści najwyżej %1 znaków: wklejono tylko początek tekstu (%2 z %3 znaków), "
                            "reszta została obcięta.")
                 .arg(maxLength)
                 .arg(kept)
                 .arg(pasted);
}

void limitTyping(QLineEdit* edit, int maxLength, const QString& label, TypingWarn warn)
{
    edit->setValidator(new TypingLimit(edit, maxLength, label, std::move(warn)));
}

} // namespace ui
