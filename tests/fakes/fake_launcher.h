#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/command_wait.h"
#include "platform/launcher.h"

namespace vel::fakes {

class FakeLauncher : public Launcher {
 public:
  std::vector<std::string> opened;
  std::vector<std::string> programs;  // command lines in the order they were started
  // Runs at each program start: lets a test look at the files a script was given.
  std::function<void(const std::string& command_line)> on_program;
  std::vector<std::string> hidden;                       // RunHidden's command lines in order
  std::vector<std::chrono::milliseconds> hidden_limits;  // and the time limit each was given
  // RunHidden's answer to each command line; exit code 0 and no output when unset.
  std::function<CommandOutcome(const std::string& command_line)> answer_hidden;
  std::vector<std::string> waited;  // command lines that were waited for
  ProgramExit exit;                 // what each waited program gives back
  // Runs while a waited program "runs", hidden or not, with Waiting() true: lets a test fire
  // events during the wait.
  std::function<void(const std::string& command_line)> while_waiting;
  // The panel's other waits: as in the panel, Waiting() is true during them too.
  const CommandWait* command_wait = nullptr;

  void OpenInBrowser(std::string_view url) override { opened.emplace_back(url); }
  void RunProgram(std::string_view command_line) override {
    programs.emplace_back(command_line);
    if (on_program) on_program(programs.back());
  }
  CommandOutcome RunHidden(std::string_view command_line, std::chrono::milliseconds time_limit) override {
    hidden.emplace_back(command_line);
    hidden_limits.push_back(time_limit);
    const std::string line = hidden.back();
    Wait(line);
    return answer_hidden ? answer_hidden(line) : CommandOutcome{0, "", ""};
  }
  ProgramExit RunProgramAndWait(std::string_view command_line) override {
    waited.emplace_back(command_line);
    Wait(waited.back());
    return exit;
  }
  bool Waiting() const override { return waiting_ || (command_wait != nullptr && command_wait->Waiting()); }
  std::string SystemProgram(std::string_view name) const override {
    return "\"" + std::string(kSystemFolder) + "\\" + std::string(name) + ".exe\"";
  }
  static constexpr std::string_view kSystemFolder = "C:\\WINDOWS\\system32";

 private:
  void Wait(const std::string& command_line) {
    if (!while_waiting) return;
    waiting_ = true;
    while_waiting(command_line);
    waiting_ = false;
  }
  bool waiting_ = false;
};

}  // namespace vel::fakes
