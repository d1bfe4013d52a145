// Qt's own texts in Polish: the standard buttons of message boxes, the file dialog, the print
// preview and the command-line parser's messages. The program speaks Polish whatever the
// system's language; dates and numbers still follow the user's locale (see Formats.h).
#pragma once

class QCoreApplication;

namespace core {

// Loads qtbase_pl from Qt's translations folder (Debian: qt6-translations-l10n) into the
// application. False when the file is missing; Qt then shows its English texts.
bool installQtTranslations(QCoreApplication& app);

} // namespace core
