#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/launcher.h"

namespace vel::fakes {

class FakeLauncher : public Launcher {
 public:
  std::vector<std::string> opened;
  std::vector<std::string> programs;  // command lines in the order they were started
  // Runs at each program start: lets a test look at the files a script was given.
  std::function<void(const std::string& command_line)> on_program;

  void OpenInBrowser(std::string_view url) override { opened.emplace_back(url); }
  void RunProgram(std::string_view command_line) override {
    programs.emplace_back(command_line);
    if (on_program) on_program(programs.back());
  }
};

}  // namespace vel::fakes
