// The size of a window shown unmaximised: what it was designed for, made to fit the screen.
#pragma once

#include <QRect>
#include <QSize>

class QScreen;

namespace ui {

// Room a window manager takes around a window: borders and the title bar.
inline constexpr QSize kFrameAllowance{16, 48};

// `wanted`, made smaller wherever the screen's free area (less kFrameAllowance) is smaller, but
// never below `minimum`. A 1264 x 768 design thus opens whole on a 1366 x 768 screen with a panel.
QSize fittedWindowSize(QSize wanted, QSize minimum, const QRect& available);
QSize fittedWindowSize(QSize wanted, QSize minimum, const QScreen* screen);

} // namespace ui
