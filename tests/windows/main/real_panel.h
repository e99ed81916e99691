#pragma once
// The panel put together as the program does it: the real window, registry, service manager,
// launcher and tray icon around TForm1; boxes go to a recording fake. And a message loop to run.
#include <windows.h>

#include <functional>
#include <memory>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/tform1.h"
#include "main/tray_parts.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"

namespace vel::testing {

// Runs the message loop (timer included) until `done` holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(20);
  }
}

inline void PumpFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

struct RealPanel {
  RealPanel() {
    window.SetEvents({[this](std::string_view c) { form.Dispatch(c); }, [this] { return form.FormCloseQuery(); }});
    form.Run([this] { tray.Create(form, window.Handle()); });
    form.FormCreate();
    window.ShowFirstTime();
  }

  win32::FormWindow window{MainFormLayout()};
  win32::Win32Registry registry;
  fakes::FakeDialogs dialogs;
  std::unique_ptr<ServiceManager> services = win32::NewSystemServiceManager();
  win32::ShellLauncher launcher;
  TForm1 form{FormEnvironment{registry, dialogs, window, *services, launcher, "C:\\vel_client.exe",
                              DrawAccessProbeNumber, [this](int index) { tray.ShowImage(index); }}};
  TrayParts tray;
};

}  // namespace vel::testing
