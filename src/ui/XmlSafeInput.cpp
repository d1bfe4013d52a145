#include "ui/XmlSafeInput.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include "core/XmlText.h"
#include "ui/NumericEdit.h"
#include "ui/UserEdit.h"

namespace ui {

namespace {

// Runs before the line edit takes any change, so its signals carry the text without them. Only
// what the user puts in is filtered: a text the program sets (a stored one) is shown, and so
// saved, as it is, and the characters it holds stay when the user edits around them.
class XmlSafeValidator : public QValidator {
public:
    XmlSafeValidator(QLineEdit* edit, const QValidator* next) : QValidator(edit), edit_(edit), next_(next)
    {
        // The validator runs before textChanged, so `before_` is still the text before the edit.
        before_ = edit->text();
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { before_ = t; });
    }

    State validate(QString& input, int& pos) const override
    {
        if (isUserEdit(edit_)) {
            const Inserted in = insertedPart(before_, input, pos);
            const QString put = input.mid(in.start, in.size());
            if (core::hasXmlForbidden(put)) {
                const QString kept = core::withoutXmlForbidden(put);
                input.replace(in.start, in.size(), kept);
                // The cursor stays after the same allowed character it followed.
                pos = int(in.start + kept.size());
            }
        }
        return next_ ? next_->validate(input, pos) : Acceptable;
    }

    void fixup(QString& input) const override
    {
        if (next_)
            next_->fixup(input);
    }

private:
    QLineEdit* edit_;
    QPointer<const QValidator> next_;
    QString before_;
};

} // namespace

void refuseXmlForbiddenCharacters(QLineEdit* edit)
{
    if (!edit || dynamic_cast<const XmlSafeValidator*>(edit->validator()))
        return;
    edit->setValidator(new XmlSafeValidator(edit, edit->validator()));
}

void refuseXmlForbiddenCharactersIn(QWidget* root)
{
    if (!root)
        return;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        const QWidget* owner = edit->parentWidget();
        if (qobject_cast<NumericEdit*>(edit) || qobject_cast<const QComboBox*>(owner)
            || qobject_cast<const QAbstractSpinBox*>(owner))
            continue;
        refuseXmlForbiddenCharacters(edit);
    }
}

} // namespace ui
