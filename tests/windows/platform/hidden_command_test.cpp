// Commands run hidden through the real process calls: exit code and output come back, a
// command that cannot start says why, and one that runs past its limit is stopped in time.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

#include "platform/win32/launcher.h"

namespace vel::win32 {
namespace {

using namespace std::chrono_literals;

TEST(RunHidden, HowACommandEnded) {
  struct Row {
    const char* name;
    const char* command_line;
    std::optional<std::uint32_t> exit_code;
    const char* output;
  } rows[] = {
      {"output of both streams and the exit code", "cmd /c echo out& echo err 1>&2& exit 3", 3u, "out\r\nerr \r\n"},
      {"success without output", "cmd /c exit 0", 0u, ""},
      {"no such program", "no_such_program_here.exe /x", std::nullopt, ""},
  };
  ShellLauncher launcher;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandOutcome outcome = launcher.RunHidden(row.command_line, 20s);
    EXPECT_EQ(outcome.exit_code, row.exit_code);
    EXPECT_EQ(outcome.output, row.output);
    EXPECT_EQ(outcome.failure.empty(), row.exit_code.has_value()) << outcome.failure;
  }
}

TEST(RunHidden, StoppedAtItsTimeLimit) {
  ShellLauncher launcher;
  const auto started = std::chrono::steady_clock::now();
  const CommandOutcome outcome = launcher.RunHidden("cmd /c for /l %i in (1,0,2) do @rem", 1s);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(outcome.exit_code, std::nullopt);
  EXPECT_EQ(outcome.failure, "Команда не завершилась за 1 с");
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 15s);  // the limit plus the wait for the stop, never the command's own end
}

}  // namespace
}  // namespace vel::win32
