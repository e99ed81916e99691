#pragma once
// The notification area as Wine's explorer shows it on a display without a desktop tray: its
// stand-alone tray window with one child window per icon, and balloons as tooltip windows.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace vel::e2e {

// Icons in Wine's stand-alone tray window; -1 when there is no such window.
int TrayIconCount();
// The balloons on screen now, with their text (the tooltip answers WM_GETTEXT with it, which
// the system carries across processes).
std::vector<std::pair<HWND, std::wstring>> VisibleBalloons();

}  // namespace vel::e2e
