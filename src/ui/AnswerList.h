// An answer list: an editable drop-down list whose text is set only by choosing an item. Every
// typed character (Backspace included) is ignored; the arrow keys still browse the items.
// Editable, so a stored text that is not one of the items can still be shown.
#pragma once

#include <QComboBox>

namespace ui {

class AnswerList : public QComboBox {
    Q_OBJECT

public:
    explicit AnswerList(QWidget* parent = nullptr);

    // Shows `text`: selects the matching item, else shows the text as it is.
    void showText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    static bool swallows(const QKeyEvent* e);
};

} // namespace ui
