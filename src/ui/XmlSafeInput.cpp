#include "ui/XmlSafeInput.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QValidator>

#include "core/XmlText.h"
#include "ui/NumericEdit.h"

namespace ui {

namespace {

// Runs before the line edit takes any change, so its signals carry the text without them.
class XmlSafeValidator : public QValidator {
public:
    XmlSafeValidator(const QValidator* next, QObject* parent) : QValidator(parent), next_(next) {}

    State validate(QString& input, int& pos) const override
    {
        if (core::hasXmlForbidden(input)) {
            // The cursor stays after the same allowed character it followed.
            pos = int(core::withoutXmlForbidden(input.left(pos)).size());
            input = core::withoutXmlForbidden(input);
        }
        return next_ ? next_->validate(input, pos) : Acceptable;
    }

    void fixup(QString& input) const override
    {
        if (next_)
            next_->fixup(input);
    }

private:
    QPointer<const QValidator> next_;
};

} // namespace

void refuseXmlForbiddenCharacters(QLineEdit* edit)
{
    if (!edit || dynamic_cast<const XmlSafeValidator*>(edit->validator()))
        return;
    edit->setValidator(new XmlSafeValidator(edit->validator(), edit));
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
