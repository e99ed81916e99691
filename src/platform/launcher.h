#pragma once
// Starting what lies outside the panel: pages in the user's default browser and programs or
// scripts by their command line. Whether a launch worked is not reported: a link or a script
// that cannot start fails silently.
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace vel {

// What became of a program that was waited for.
struct ProgramExit {
  std::optional<SystemError> start_failure;  // set when it never started
  unsigned long code = 0;                    // its exit code otherwise
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void OpenInBrowser(std::string_view url) = 0;
  // Starts the command line in a window of its own (a console for a script) and returns at
  // once, without waiting for it.
  virtual void RunProgram(std::string_view command_line) = 0;
  // Starts the command line in a window of its own and waits for it to end, with no time
  // bound (a person may be answering it); the window repaints and its timer ticks meanwhile.
  virtual ProgramExit RunProgramAndWait(std::string_view command_line) = 0;
};

}  // namespace vel
