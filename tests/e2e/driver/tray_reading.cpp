/*
 * Counts the icons in the tray window, found by its title, and collects the balloon tooltips now
 * visible among top-level windows. Both work through enumeration callbacks that receive their
 * result's address as the LPARAM.
 */
#include "tray_reading.h"

#include <commctrl.h>

namespace vel::e2e {
namespace {

constexpr UINT kAnswerTimeoutMs = 5000;

BOOL CALLBACK CountChild(HWND child, LPARAM count) {
  // Visible windows with a parent are counted. Nested descendants count too, since
  // EnumChildWindows visits them.
  if (GetParent(child) != nullptr && IsWindowVisible(child)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

BOOL CALLBACK CollectBalloon(HWND window, LPARAM found) {
  wchar_t class_name[64] = {};
  GetClassNameW(window, class_name, 64);
  // Only top-level windows are checked, because EnumWindows enumerates nothing else.
  if (lstrcmpiW(class_name, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(window)) return TRUE;
  if ((GetWindowLongW(window, GWL_STYLE) & TTS_BALLOON) == 0) return TRUE;
  // Balloon text longer than 511 characters comes back cut short. A balloon that does not answer
  // within the timeout is skipped.
  wchar_t text[512] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                           &copied)) {
    return TRUE;
  }
  reinterpret_cast<std::vector<std::pair<HWND, std::wstring>>*>(found)->emplace_back(window, text);
  return TRUE;
}

}  // namespace

int TrayIconCount() {
  HWND tray = FindWindowW(nullptr, L"Wine System Tray");
  // -1 tells a missing tray window apart from a tray with no icons.
  if (tray == nullptr) return -1;
  int count = 0;
  EnumChildWindows(tray, CountChild, reinterpret_cast<LPARAM>(&count));
  return count;
}

std::vector<std::pair<HWND, std::wstring>> VisibleBalloons() {
  std::vector<std::pair<HWND, std::wstring>> found;
  EnumWindows(CollectBalloon, reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace vel::e2e
