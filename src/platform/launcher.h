#pragma once
// Starting what lies outside the panel: pages in the user's default browser and programs or
// scripts by their command line. Whether a launch worked is not reported: a link or a script
// that cannot start fails silently.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

// How a command run by RunHidden ended.
struct CommandOutcome {
  std::optional<std::uint32_t> exit_code;  // none: it did not start, or was stopped at its time limit
  std::string output;                      // its standard output and error, bytes as written
  std::string failure;                     // UTF-8: why there is no exit code
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void OpenInBrowser(std::string_view url) = 0;
  // Starts the command line in a window of its own (a console for a script) and returns at
  // once, without waiting for it.
  virtual void RunProgram(std::string_view command_line) = 0;
  // Runs the command line without a window and waits for it, at most `time_limit`; a command
  // still running then is stopped.
  virtual CommandOutcome RunHidden(std::string_view command_line, std::chrono::milliseconds time_limit) = 0;
};

}  // namespace vel
