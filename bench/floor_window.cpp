// The idle row's floor: what any program showing the settings key's status values must do once
// a second under this Wine, and nothing else. A plain window woken by a one-second timer asks the
// key whether it changed and, when it did, reads the values the panel's tick reads, through the
// panel's own registry code, and shows the first that differs from before in a label, which then
// paints. No service manager, no grid, no tray.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "main/layout.h"
#include "plain_window.h"
#include "platform/win32/registry.h"
#include "platform/win32/unicode.h"
#include "settings/value_names.h"

namespace {

struct Floor {
  std::unique_ptr<vel::RegistryKey> key;
  HWND label = nullptr;
  std::vector<const char*> names;
  std::vector<std::string> values;
};
Floor g_floor;

void Tick() {
  if (!g_floor.key->ChangedSinceLastAsked()) return;
  for (std::size_t i = 0; i < g_floor.names.size(); ++i) {
    std::string text = g_floor.key->Read(g_floor.names[i]).data;
    if (text != g_floor.values[i]) {
      g_floor.values[i] = std::move(text);
      SetWindowTextW(g_floor.label, vel::win32::Widen(g_floor.values[i]).c_str());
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
    if (row.value_name != nullptr) g_floor.names.push_back(row.value_name);
  }
  for (const char* name :
       {vel::settings::value::kVersion, vel::settings::value::kCriticalError, vel::settings::value::kOneOffMessage}) {
    g_floor.names.push_back(name);
  }
  g_floor.values.resize(g_floor.names.size());
  vel::win32::Win32Registry registry;
  g_floor.key = registry.OpenLocalMachine(vel::settings::kKeyPath, vel::RegistryAccess::kRead, true).key;
  if (!g_floor.key) return 1;

  HWND hwnd = vel::bench::ShowPlainWindow(instance, L"VelBenchFloorWindow", L"vel bench floor window", WindowProc);
  if (!hwnd) return 1;
  g_floor.label =
      CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 10, 10, 560, 20, hwnd, nullptr, instance, nullptr);
  SetTimer(hwnd, 1, 1000, nullptr);
  return vel::bench::RunMessageLoop();
}
