#include "ui/ProgramSetup.h"

#include <QApplication>
#include <QIcon>

#include "core/Formats.h"
#include "core/Translations.h"

namespace ui {

void setUpApplication(QApplication& app)
{
    core::installQtTranslations(app);
    QApplication::setApplicationName(QString::fromLatin1(core::kAppTitle));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    // The installed icon (hicolor theme); a program run from its build folder has none.
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopId)));
}

} // namespace ui
