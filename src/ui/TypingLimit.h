// A length limit that holds back typing only. QLineEdit::setMaxLength also cuts every text the
// program puts into the field, so a stored value longer than the field would be shown, saved and
// exported cut. Here a text set by the program is shown whole; an edit of the user is refused
// when it makes the text longer than the limit and longer than it was, so deleting always works.
// A paste (or a drop, or an input method's text) that does not fit is cut to what fits, and a
// warning that names the field says that the rest was left out.
#pragma once

#include <QString>
#include <functional>

class QLineEdit;

namespace ui {

// Shows the warning about a cut paste; by default a warning box of the field's window.
using TypingWarn = std::function<void(const QString& text, const QString& caption)>;

// `label` is what the window calls the field.
void limitTyping(QLineEdit* edit, int maxLength, const QString& label = {}, TypingWarn warn = {});

// The warning about a paste of `pasted` characters of which `kept` went into the field, and its caption.
QString pasteCutWarning(const QString& label, int maxLength, qsizetype pasted, qsizetype kept);
extern const QString kPasteCutCaption;

} // namespace ui
