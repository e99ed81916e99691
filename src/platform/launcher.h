#pragma once
// Starting what lies outside the panel: pages in the user's default browser and programs or
// scripts by their command line. A link or a script started without waiting fails silently;
// the waited-for kinds report how the program ended.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace vel {

// How a command run by RunHidden ended.
struct CommandOutcome {
  std::optional<std::uint32_t> exit_code;  // none: it did not start, or was stopped at its time limit
  std::string output;                      // its standard output and error, bytes as written
  std::string failure;                     // UTF-8: why there is no exit code
};

// What became of a program that was waited for.
struct ProgramExit {
  std::optional<SystemError> start_failure;  // set when it never started
  unsigned long code = 0;                    // its exit code otherwise
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  // The shell's "open": a URL in the default browser, a document's full path in the program
  // Windows opens that kind of file with (a .txt in the text editor).
  virtual void OpenInBrowser(std::string_view url) = 0;
  // Starts the command line in a window of its own (a console for a script) and returns at
  // once, without waiting for it.
  virtual void RunProgram(std::string_view command_line) = 0;
  // The two waits below wait in the panel's one wait (command_wait.h): the window's messages
  // are delivered while the program runs, and the commands refuse everything else.

  // Runs the command line without a window and waits for it, at most `time_limit`; a command
  // still running then is stopped.
  virtual CommandOutcome RunHidden(std::string_view command_line, std::chrono::milliseconds time_limit) = 0;
  // Starts the command line in a window of its own and waits for it to end, with no time
  // bound (a person may be answering it, and it can be cancelled in its own window).
  virtual ProgramExit RunProgramAndWait(std::string_view command_line) = 0;
  // True while a command waits in the panel's one wait: for a program (the two above), and in
  // the panel itself for a server or the service manager too, since they share that wait.
  virtual bool Waiting() const = 0;
  // The command-line form of a program in the system's own folder (`name` without ".exe"):
  // its full path, quoted. Windows looks in the panel's folder first for a bare name.
  virtual std::string SystemProgram(std::string_view name) const = 0;
};

}  // namespace vel
