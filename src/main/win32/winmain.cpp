// The program's entry: builds the window from its layout, puts the panel together around it and
// runs the message loop until the window is destroyed.
#include <windows.h>

#include <string>
#include <utility>

#include "http/http_client.h"
#include "main/layout.h"
#include "main/logon_start.h"
#include "main/win32/panel.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/logon_tasks.h"
#include "platform/win32/message_pump.h"
#include "platform/win32/registry.h"
#include "platform/win32/route_table.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/signature_check.h"
#include "platform/win32/single_instance.h"
#include "platform/win32/unicode.h"
#include "platform/win32/workstation.h"

namespace {

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Downloads and scripts land beside the program however it was started.
void EnterProgramFolder(const std::wstring& program_path) {
  const auto slash = program_path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) SetCurrentDirectoryW(program_path.substr(0, slash).c_str());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line, int) {
  using namespace vel;
  // A second start only shows the running panel: no second icon, probe or timer.
  constexpr DWORD kRunningPanelWaitMs = 10000;
  const win32::SingleInstance instance;
  if (!instance.First()) return win32::SingleInstance::ShowRunningPanel(kRunningPanelWaitMs) ? 0 : 1;
  const std::wstring program_path = ProgramPath();
  EnterProgramFolder(program_path);
  try {
    win32::Win32Registry registry;
    win32::FormWindow window(MainFormLayout());
    win32::SingleInstance::MarkPanelWindow(window.Handle());
    win32::Win32Dialogs dialogs([&window] { return window.Handle(); });
    // Every wait of a command (a server, the service manager, a program) is this one.
    win32::MessagePump& pump = win32::MessagePump::OfWindowThread();
    const auto services = win32::NewSystemServiceManager(pump);
    win32::ShellLauncher launcher(pump);
    win32::SystemRouteTable route_table;
    win32::TaskSchedulerLogonTasks logon_tasks;
    win32::SystemWorkstation workstation([&window] { return window.Handle(); });
    win32::AuthenticodeCheck signatures;
    FormEnvironment environment{registry, dialogs, window, *services, launcher, win32::Narrow(program_path)};
    environment.route_table = &route_table;
    environment.logon_tasks = &logon_tasks;
    environment.workstation = &workstation;
    environment.signatures = &signatures;
    environment.command_wait = &pump;  // the window's client and the report's connection test
    // The one switch the panel reads: the logon task starts it hidden in the notification area.
    environment.start_hidden = logon::HasHiddenStartSwitch(win32::Narrow(command_line != nullptr ? command_line : L""));
    Panel panel(window, std::move(environment));
    return RunMessageLoop(window.Handle());
  } catch (const std::exception& failure) {
    MessageBoxW(nullptr, win32::Widen(failure.what()).c_str(), win32::ApplicationTitleW(), MB_OK | MB_ICONERROR);
    return 1;
  }
}
