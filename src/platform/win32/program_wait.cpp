// The one wait for a program the panel started, as a modal box waits for its answer: the
// thread's messages are delivered meanwhile, so the window repaints and its timer ticks, and
// Waiting() tells the commands to refuse everything else. A quit request seen during the wait
// is handed back to the message loop afterwards.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/launcher.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

constexpr DWORD kPollMilliseconds = 20;

class HeldQuit {
 public:
  HeldQuit() = default;
  HeldQuit(const HeldQuit&) = delete;
  HeldQuit& operator=(const HeldQuit&) = delete;
  ~HeldQuit() {
    if (seen_) PostQuitMessage(static_cast<int>(code_));
  }
  void Hold(WPARAM code) {
    seen_ = true;
    code_ = code;
  }

 private:
  bool seen_ = false;
  WPARAM code_ = 0;
};

void DeliverWaitingMessages(HeldQuit& quit) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit.Hold(message.wParam);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

class CountedWait {
 public:
  explicit CountedWait(int& waits) : waits_(waits) { ++waits_; }
  CountedWait(const CountedWait&) = delete;
  CountedWait& operator=(const CountedWait&) = delete;
  ~CountedWait() { --waits_; }

 private:
  int& waits_;
};

}  // namespace

ShellLauncher::WaitEnd ShellLauncher::WaitFor(HANDLE process, std::optional<std::chrono::milliseconds> limit,
                                              const std::function<void()>& poll) {
  const CountedWait counted(waits_);
  HeldQuit quit;
  const ULONGLONG started = GetTickCount64();
  for (;;) {
    DeliverWaitingMessages(quit);
    if (poll) poll();
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return WaitEnd::kEnded;
    DWORD timeout = poll ? kPollMilliseconds : INFINITE;
    if (limit) {
      const ULONGLONG elapsed = GetTickCount64() - started;
      const auto allowed = static_cast<ULONGLONG>(limit->count());
      if (elapsed >= allowed) return WaitEnd::kTimeLimit;
      timeout = static_cast<DWORD>(std::min<ULONGLONG>(timeout, allowed - elapsed));
    }
    // Messages already in the queue wake it too, not only new ones.
    const DWORD woken = MsgWaitForMultipleObjectsEx(1, &process, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_FAILED) {
      wait_error_ = GetLastError();
      return WaitEnd::kFailed;
    }
  }
}

ProgramExit ShellLauncher::RunProgramAndWait(std::string_view command_line) {
  std::wstring line = Widen(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    const DWORD error = GetLastError();
    return {SystemError{error, SystemErrorText(error)}, 0};
  }
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  if (WaitFor(process.get(), std::nullopt) != WaitEnd::kEnded) {
    return {SystemError{wait_error_, SystemErrorText(wait_error_)}, 0};
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return {std::nullopt, code};
}

}  // namespace vel::win32
