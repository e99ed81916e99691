#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/launcher.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// Enough for any system command's report; the rest is read and dropped so the command never
// blocks on a full pipe.
constexpr std::size_t kOutputLimit = 64 * 1024;
constexpr DWORD kStopWaitMilliseconds = 5000;

void DrainPipe(HANDLE pipe, std::string& output) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) return;
    char block[4096];
    DWORD read = 0;
    if (!ReadFile(pipe, block, available < sizeof block ? available : DWORD{sizeof block}, &read, nullptr) ||
        read == 0) {
      return;
    }
    const std::size_t room = kOutputLimit - std::min(kOutputLimit, output.size());
    output.append(block, std::min<std::size_t>(room, read));
  }
}

}  // namespace

// The pipe is read while the command runs (polled, so the time limit holds even when a
// grandchild keeps the pipe open); the wait is the one in program_wait.cpp.
CommandOutcome ShellLauncher::RunHidden(std::string_view command_line, std::chrono::milliseconds time_limit) {
  CommandOutcome outcome;
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_raw = nullptr;
  HANDLE write_raw = nullptr;
  if (!CreatePipe(&read_raw, &write_raw, &inheritable, 0)) {
    outcome.failure = SystemErrorText(GetLastError());
    return outcome;
  }
  UniqueHandle read_end(read_raw);
  UniqueHandle write_end(write_raw);
  SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.get();
  startup.hStdError = write_end.get();
  PROCESS_INFORMATION process{};
  std::wstring wide = Widen(command_line);
  if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    outcome.failure = SystemErrorText(GetLastError());
    return outcome;
  }
  UniqueHandle process_handle(process.hProcess);
  UniqueHandle thread_handle(process.hThread);
  write_end.reset();  // only the command holds the writing end now

  switch (WaitFor(process_handle.get(), time_limit, [&] { DrainPipe(read_end.get(), outcome.output); })) {
    case WaitEnd::kEnded:
      break;
    case WaitEnd::kTimeLimit:
      TerminateProcess(process_handle.get(), 1);
      WaitForSingleObject(process_handle.get(), kStopWaitMilliseconds);
      DrainPipe(read_end.get(), outcome.output);
      outcome.failure = "Команда не завершилась за " + std::to_string(time_limit.count() / 1000) + " с";
      return outcome;
    case WaitEnd::kFailed:
      outcome.failure = SystemErrorText(wait_error_);
      TerminateProcess(process_handle.get(), 1);
      return outcome;
  }
  DrainPipe(read_end.get(), outcome.output);
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process_handle.get(), &exit_code)) {
    outcome.failure = SystemErrorText(GetLastError());
    return outcome;
  }
  outcome.exit_code = exit_code;
  return outcome;
}

}  // namespace vel::win32
