// What the program sets on its application before the first window: Qt's own texts in Polish,
// the title, and the names under which the desktop finds its entry and icon.
#pragma once

class QApplication;

namespace ui {

// Name of the desktop entry (pl.tarvors.TarvoRS.desktop), of the AppStream metadata and of the icon.
inline constexpr const char* kDesktopId = "pl.tarvors.TarvoRS";
// Window class of the program's windows: StartupWMClass of the desktop entry.
inline constexpr const char* kWindowClass = "tarvors";

void setUpApplication(QApplication& app);

} // namespace ui
