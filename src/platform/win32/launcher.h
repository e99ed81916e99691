#pragma once
// The browser through the shell's "open" verb; programs and scripts through WinExec; a program
// that is waited for through CreateProcess.
#include "platform/launcher.h"

namespace vel::win32 {

class ShellLauncher final : public Launcher {
 public:
  void OpenInBrowser(std::string_view url) override;
  void RunProgram(std::string_view command_line) override;
  // hidden_command.cpp
  CommandOutcome RunHidden(std::string_view command_line, std::chrono::milliseconds time_limit) override;
  // Body in waited_program.cpp.
  ProgramExit RunProgramAndWait(std::string_view command_line) override;
};

}  // namespace vel::win32
