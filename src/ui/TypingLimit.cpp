#include "ui/TypingLimit.h"

#include <QLineEdit>
#include <QValidator>

namespace ui {

namespace {

class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int maxLength) : QValidator(edit), edit_(edit), max_(maxLength)
    {
        // The validator runs before textChanged, so `before_` is still the text before the edit.
        before_ = int(edit->text().size());
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { before_ = int(t.size()); });
    }

    State validate(QString& input, int&) const override
    {
        const int size = int(input.size());
        if (size <= max_ || size <= before_)
            return Acceptable;
        // Not typed: setText empties the undo history first, and an undo step leaves one to redo.
        // Refusing those would also leave the line edit treating its text as invalid, and then it
        // no longer holds back the next keystroke.
        if (!edit_->isUndoAvailable() || edit_->isRedoAvailable())
            return Acceptable;
        return Invalid;
    }

private:
    QLineEdit* edit_;
    int max_;
    int before_ = 0;
};

} // namespace

void limitTyping(QLineEdit* edit, int maxLength)
{
    edit->setValidator(new TypingLimit(edit, maxLength));
}

} // namespace ui
