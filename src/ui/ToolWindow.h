// What the program's list and chart windows (contracts, history, movement) share: Esc closes
// them, and their button row ends in "Zamknij".
#pragma once

class QBoxLayout;
class QWidget;

namespace ui {

// Escape closes `window` once no child has taken it (an open editor, an open list).
void closeOnEscape(QWidget* window);

// Adds the "Zamknij" button (bb_zamknij) that closes `window` at the end of `row`.
void addCloseButton(QBoxLayout* row, QWidget* window);

} // namespace ui
