// A length limit that holds back typing only. QLineEdit::setMaxLength also cuts every text the
// program puts into the field, so a stored value longer than the field would be shown, saved and
// exported cut. Here a text set by the program is shown whole; an edit of the user is refused
// when it makes the text longer than the limit and longer than it was, so deleting always works.
// A paste that does not fit is refused whole, never cut to what fits.
#pragma once

class QLineEdit;

namespace ui {

void limitTyping(QLineEdit* edit, int maxLength);

} // namespace ui
