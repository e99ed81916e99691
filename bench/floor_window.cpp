// The idle row's floor: what any program showing the settings key's status values must do once
// a second under this Wine, and nothing else. A plain window woken by a one-second timer looks
// at the key's change notification and, when the key changed, reads the values the panel's tick
// reads (one call each, into a buffer of 1 KiB) and shows the first that differs from before in
// a label, which then paints. No service manager, no grid, no tray.
#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "main/layout.h"
#include "plain_window.h"
#include "platform/win32/unicode.h"
#include "settings/value_names.h"

namespace {

struct Floor {
  HKEY key = nullptr;
  HANDLE changed = nullptr;
  HWND label = nullptr;
  std::vector<std::wstring> names;
  std::vector<std::wstring> values;
};
Floor g_floor;

void Arm() {
  ResetEvent(g_floor.changed);
  RegNotifyChangeKeyValue(g_floor.key, FALSE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, g_floor.changed,
                          TRUE);
}

void Tick() {
  if (WaitForSingleObject(g_floor.changed, 0) != WAIT_OBJECT_0) return;
  Arm();
  for (std::size_t i = 0; i < g_floor.names.size(); ++i) {
    alignas(wchar_t) std::array<BYTE, 1024> data;
    DWORD size = data.size(), type = REG_NONE;
    std::wstring text;
    if (RegQueryValueExW(g_floor.key, g_floor.names[i].c_str(), nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
      text.assign(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
    }
    if (text != g_floor.values[i]) {
      g_floor.values[i] = text;
      SetWindowTextW(g_floor.label, text.c_str());
    }
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_TIMER) {
    Tick();
    return 0;
  }
  return vel::bench::PlainWindowProc(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  for (const auto& row : vel::MainFormLayout().grid_rows) {
    if (row.value_name != nullptr) g_floor.names.push_back(vel::win32::Widen(row.value_name));
  }
  for (const char* name :
       {vel::settings::value::kVersion, vel::settings::value::kCriticalError, vel::settings::value::kOneOffMessage}) {
    g_floor.names.push_back(vel::win32::Widen(name));
  }
  g_floor.values.resize(g_floor.names.size());
  std::wstring path = vel::win32::Widen(vel::settings::kKeyPath);
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WOW64_32KEY, nullptr,
                      &g_floor.key, nullptr) != ERROR_SUCCESS) {
    return 1;
  }
  g_floor.changed = CreateEventW(nullptr, TRUE, TRUE, nullptr);  // the first tick reads

  HWND hwnd = vel::bench::ShowPlainWindow(instance, L"VelBenchFloorWindow", L"vel bench floor window", WindowProc);
  if (!hwnd) return 1;
  g_floor.label =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 560, 20, hwnd, nullptr, instance, nullptr);
  SetTimer(hwnd, 1, 1000, nullptr);
  return vel::bench::RunMessageLoop();
}
