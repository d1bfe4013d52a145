#include "ui/ProgramSetup.h"

#include <QApplication>
#include <QIcon>

#include "core/Formats.h"
#include "core/Translations.h"

namespace ui {

void setUpApplication(QApplication& app)
{
    core::installQtTranslations(app);
    // The name is the window class (X11 WM_CLASS, matched by the desktop entry's StartupWMClass),
    // the same whatever the version; the title "Prog 1.16.5" is what the user is shown beside the
    // window's own caption.
    QApplication::setApplicationName(QString::fromLatin1(kWindowClass));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(core::kAppTitle));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    // The installed icon (hicolor theme); a program run from its build folder has none.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopId)));
}

} // namespace ui
