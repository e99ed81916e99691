// The wait for a program the panel started, in the panel's one wait (message_pump.h): the
// window's messages are delivered meanwhile and the commands refuse everything else.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/launcher.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// How often `poll` runs while nothing else wakes the wait.
constexpr DWORD kPollMilliseconds = 20;

}  // namespace

// Example: a 50 ms limit with a poll waits in slices of 20, 20 and 10 ms, then answers kTimeLimit.
// Without poll or limit a single slice lasts as long as the process does.
ShellLauncher::WaitEnd ShellLauncher::WaitFor(HANDLE process, std::optional<std::chrono::milliseconds> limit,
                                              const std::function<void()>& poll) {
  // Held for the whole wait rather than one slice, so Waiting() stays true and a quit stays held
  // between slices.
  const MessagePump::Scope wait(pump_);
  const ULONGLONG started = GetTickCount64();
  for (;;) {
    DWORD slice = poll ? kPollMilliseconds : INFINITE;
    if (limit) {
      const ULONGLONG elapsed = GetTickCount64() - started;
      const auto allowed = static_cast<ULONGLONG>(limit->count());
      if (elapsed >= allowed) return WaitEnd::kTimeLimit;
      slice = static_cast<DWORD>(std::min<ULONGLONG>(slice, allowed - elapsed));
    }
    const DWORD woken = pump_.WaitFor(process, slice);
    if (woken == WAIT_FAILED) {
      wait_error_ = GetLastError();
      return WaitEnd::kFailed;
    }
    // Runs after a timed-out slice and once more after the process ends, so it sees the final
    // state.
    if (poll) poll();
    if (woken == WAIT_OBJECT_0) return WaitEnd::kEnded;
  }
}

ProgramExit ShellLauncher::RunProgramAndWait(std::string_view command_line) {
  std::wstring line = Widen(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION started{};
  // CreateProcessW may write into the command line, so it gets the mutable buffer of `line`.
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    const DWORD error = GetLastError();
    return {SystemError{error, SystemErrorText(error)}, 0};
  }
  // Both handles are closed on every path out.
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  if (WaitFor(process.get(), std::nullopt) != WaitEnd::kEnded) {
    return {SystemError{wait_error_, SystemErrorText(wait_error_)}, 0};
  }
  DWORD code = 0;
  // The code is read only after the wait answered kEnded.
  GetExitCodeProcess(process.get(), &code);
  return {std::nullopt, code};
}

}  // namespace vel::win32
