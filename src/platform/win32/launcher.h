#pragma once
// The browser through the shell's "open" verb; programs and scripts through WinExec; a program
// that is waited for through CreateProcess and the panel's one wait (message_pump.h).
#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/launcher.h"
#include "platform/win32/message_pump.h"

namespace vel::win32 {

class ShellLauncher final : public Launcher {
 public:
  explicit ShellLauncher(MessagePump& pump = MessagePump::OfWindowThread()) : pump_(pump) {}
  void OpenInBrowser(std::string_view url) override;
  void RunProgram(std::string_view command_line) override;
  // hidden_command.cpp
  CommandOutcome RunHidden(std::string_view command_line, std::chrono::milliseconds time_limit) override;
  // Body in program_wait.cpp.
  ProgramExit RunProgramAndWait(std::string_view command_line) override;
  bool Waiting() const override { return pump_.Waiting(); }
  std::string SystemProgram(std::string_view name) const override;

 private:
  enum class WaitEnd { kEnded, kTimeLimit, kFailed };
  // Until `process` ends or `limit` (none: no limit) passes, delivering the thread's messages.
  // `poll`, when given, runs at every wake-up and at least every few milliseconds. A failed
  // wait leaves its error in `wait_error_`.
  WaitEnd WaitFor(HANDLE process, std::optional<std::chrono::milliseconds> limit,
                  const std::function<void()>& poll = {});

  MessagePump& pump_;
  DWORD wait_error_ = 0;
};

}  // namespace vel::win32
