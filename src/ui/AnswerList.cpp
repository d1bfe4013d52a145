#include "ui/AnswerList.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

AnswerList::AnswerList(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Typed text is never completed into an item: only a choice sets the text.
    setCompleter(nullptr);
    lineEdit()->installEventFilter(this);
    // No paste or cut through the edit's context menu either.
    lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
}

void AnswerList::showText(const QString& text)
{
    const int i = findText(text, Qt::MatchExactly);
    if (i >= 0)
        setCurrentIndex(i);
    else
        setCurrentIndex(-1);
    setEditText(text);
}

bool AnswerList::swallows(const QKeyEvent* e)
{
    // Keys that make a character, and the keys that edit the text without one.
    if (!e->text().isEmpty() && e->key() != Qt::Key_Escape && e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter
        && e->key() != Qt::Key_Tab && e->key() != Qt::Key_Backtab)
        return true;
    if (e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete)
        return true;
    return e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)
           || e->matches(QKeySequence::Redo);
}

void AnswerList::keyPressEvent(QKeyEvent* e)
{
    if (swallows(e)) {
        e->accept();
        return;
    }
    QComboBox::keyPressEvent(e);
}

bool AnswerList::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lineEdit() && e->type() == QEvent::KeyPress && swallows(static_cast<QKeyEvent*>(e)))
        return true;
    if (watched == lineEdit() && e->type() == QEvent::InputMethod)
        return true;
    return QComboBox::eventFilter(watched, e);
}

} // namespace ui
