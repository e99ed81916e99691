#pragma once
// The panel put together by the program's own wiring (Panel): the real window, registry, service
// manager, launcher and tray icon around TForm1; boxes go to a recording fake. And the program's
// message loop, run a piece at a time.
#include <windows.h>

#include <functional>
#include <memory>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/tform1.h"
#include "main/win32/panel.h"
#include "main/win32/tray_parts.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"

namespace vel::testing {

// Delivers messages as the program's loop does (timer and dialog keys included) until `done`
// holds or the time is up.
inline bool PumpUntil(HWND main_window, const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DeliverMessage(main_window, message);
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(20);
  }
}

struct RealPanel {
  RealPanel() = default;
  // With the Task Scheduler behind "Запускать при входе в Windows".
  explicit RealPanel(LogonTasks* logon_tasks) : logon_tasks_(logon_tasks) {}

  bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
    return testing::PumpUntil(window.Handle(), done, timeout_ms);
  }
  void PumpFor(DWORD milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
  }

  LogonTasks* logon_tasks_ = nullptr;
  win32::FormWindow window{MainFormLayout()};
  win32::Win32Registry registry;
  fakes::FakeDialogs dialogs;
  std::unique_ptr<ServiceManager> services = win32::NewSystemServiceManager();
  win32::ShellLauncher launcher;
  Panel panel{window, [this] {
                FormEnvironment environment{registry, dialogs, window, *services, launcher, "C:\\vel_client.exe"};
                environment.logon_tasks = logon_tasks_;
                return environment;
              }()};
  TForm1& form = panel.form;
  TrayParts& tray = panel.tray;
};

}  // namespace vel::testing
