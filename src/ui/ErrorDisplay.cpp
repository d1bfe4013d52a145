#include "ui/ErrorDisplay.h"

#include <QMessageBox>

#include "core/Formats.h"
#include "core/Progress.h"
#include "fb/Fb.h"

namespace ui {

QString errorText(const std::exception& e)
{
    if (const auto* fe = dynamic_cast<const fb::Error*>(&e))
        return fe->message();
    return QString::fromUtf8(e.what());
}

bool Application::notify(QObject* receiver, QEvent* e)
{
    try {
        return QApplication::notify(receiver, e);
    } catch (const core::Cancelled&) {
        // Work stopped because the program is ending: nothing to show.
    } catch (const std::exception& ex) {
        QMessageBox::critical(activeWindow(), QString::fromLatin1(core::kAppTitle), errorText(ex));
    }
    return false;
}

} // namespace ui
