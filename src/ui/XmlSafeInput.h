// Text fields whose content goes into the report file take no character that XML cannot hold
// (core::isXmlForbidden): typed, pasted, dropped or sent by an input method, such characters are
// left out and the rest of the text comes in. A stored text that holds one is shown and saved as
// it is; the report file replaces it and the report check names the field.
#pragma once

class QLineEdit;
class QWidget;

namespace ui {

// A validator that leaves the characters out before any rule of the field sees the text: a
// validator the field already has is still asked afterwards. Installing twice does nothing more.
void refuseXmlForbiddenCharacters(QLineEdit* edit);

// Every plain text field inside the widget: not the numeric fields, nor the edit parts of lists
// and date pickers. Called once a form is built, so the fields' own validators are in place.
void refuseXmlForbiddenCharactersIn(QWidget* root);

} // namespace ui
