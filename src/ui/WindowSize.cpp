#include "ui/WindowSize.h"

#include <QScreen>

namespace ui {

QSize fittedWindowSize(QSize wanted, QSize minimum, const QRect& available)
{
    if (!available.isValid())
        return wanted;
    return wanted.boundedTo(available.size() - kFrameAllowance).expandedTo(minimum);
}

QSize fittedWindowSize(QSize wanted, QSize minimum, const QScreen* screen)
{
    return screen ? fittedWindowSize(wanted, minimum, screen->availableGeometry()) : wanted;
}

} // namespace ui
