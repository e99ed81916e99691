#include "service_body.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/win32/unicode.h"
#include "service/contract.h"
#include "standin_settings.h"
#include "status_values.h"
#include "win32_handles.h"

namespace vel::standin {
namespace {

// A pending phase reports a new check point at every step and promises the next within the hint.
constexpr DWORD kPendingStepMs = 200;
constexpr DWORD kPendingWaitHintMs = 400;

class StatusReporter {
 public:
  void Attach(SERVICE_STATUS_HANDLE handle) { handle_ = handle; }

  void Report(DWORD state, DWORD check_point, DWORD wait_hint, DWORD exit_code = NO_ERROR) {
    std::lock_guard lock(mutex_);
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = exit_code == NO_ERROR ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    status.dwServiceSpecificExitCode = exit_code;
    status.dwCheckPoint = check_point;
    status.dwWaitHint = wait_hint;
    SetServiceStatus(handle_, &status);
  }

  // Stays in `state` for `duration_ms`, advancing the check point from `first_check_point`.
  // Returns the next check point.
  DWORD StayPending(DWORD state, DWORD first_check_point, DWORD duration_ms) {
    DWORD check_point = first_check_point;
    Report(state, check_point++, kPendingWaitHintMs);
    for (DWORD waited = 0; waited < duration_ms; waited += kPendingStepMs) {
      Sleep(kPendingStepMs);
      Report(state, check_point++, kPendingWaitHintMs);
    }
    return check_point;
  }

 private:
  std::mutex mutex_;
  SERVICE_STATUS_HANDLE handle_ = nullptr;
};

StatusReporter g_reporter;
UniqueHandle g_stop_requested;
std::atomic<DWORD> g_linger_ms = 0;  // set by the service's thread, waited out by the main one
// Set before the service reports "running"; read by the control handler.
std::atomic<bool> g_stop_shows_at_once = true;

constexpr DWORD kStartFailedExitCode = 1;
constexpr DWORD kFellExitCode = 2;

DWORD WINAPI HandleControl(DWORD control, DWORD, void*, void*) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      if (g_stop_shows_at_once) g_reporter.Report(SERVICE_STOP_PENDING, 1, kPendingWaitHintMs);
      SetEvent(g_stop_requested.get());
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

std::string ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  folder.erase(folder.find_last_of(L'\\') + 1);
  return win32::Narrow(folder);
}

// Waits on the stop event, so that a stop or the fall ends the wait at once, with the write
// period as timeout. False when the service fell (see `fall_after_ms`).
bool RunUntilStopped(const StandInSettings& settings) {
  const ULONGLONG fall_at = settings.fall_after_ms != 0 ? GetTickCount64() + settings.fall_after_ms : ~ULONGLONG{0};
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= fall_at) return false;
    DWORD wait_ms = fall_at == ~ULONGLONG{0} ? INFINITE : static_cast<DWORD>(fall_at - now);
    const bool writes = settings.write_every_ms != 0 && settings.write_every_ms < wait_ms;
    if (writes) wait_ms = settings.write_every_ms;
    if (WaitForSingleObject(g_stop_requested.get(), wait_ms) != WAIT_TIMEOUT) return true;
    if (writes) WriteQueryTime();
  }
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
  const SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(L"", HandleControl, nullptr);
  if (!handle) return;
  g_reporter.Attach(handle);
  const StandInSettings settings = ReadStandInSettings();
  g_linger_ms = settings.linger_ms;
  g_stop_shows_at_once = settings.running_after_stop_ms == 0;
  g_reporter.StayPending(SERVICE_START_PENDING, 1, settings.start_pending_ms);

  if (settings.fail_start) {
    WriteStartFailure();
    g_reporter.Report(SERVICE_STOPPED, 0, 0, kStartFailedExitCode);
    return;
  }
  WriteStartValues(settings, ProgramFolder());
  g_reporter.Report(SERVICE_RUNNING, 0, 0);

  if (!RunUntilStopped(settings)) {
    g_reporter.Report(SERVICE_STOPPED, 0, 0, kFellExitCode);
    return;
  }
  Sleep(settings.running_after_stop_ms);  // still "running", the stop accepted
  g_reporter.StayPending(SERVICE_STOP_PENDING, 2, settings.stop_pending_ms);
  WriteStopValues();
  g_reporter.Report(SERVICE_STOPPED, 0, 0);
}

}  // namespace

int RunAsService() {
  g_stop_requested = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::wstring name = win32::Widen(contract::kServiceName);
  const SERVICE_TABLE_ENTRYW table[] = {{name.data(), ServiceMain}, {nullptr, nullptr}};
  const bool connected = StartServiceCtrlDispatcherW(table) != FALSE;
  Sleep(g_linger_ms.load());
  g_stop_requested.reset();
  return connected ? 0 : 1;
}

}  // namespace vel::standin
