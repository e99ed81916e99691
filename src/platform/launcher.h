#pragma once
// Starting what lies outside the panel: pages in the user's default browser and programs or
// scripts by their command line. Whether a launch worked is not reported: a link or a script
// that cannot start fails silently.
#include <string_view>

namespace vel {

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void OpenInBrowser(std::string_view url) = 0;
  // Starts the command line in a window of its own (a console for a script) and returns at
  // once, without waiting for it.
  virtual void RunProgram(std::string_view command_line) = 0;
};

}  // namespace vel
