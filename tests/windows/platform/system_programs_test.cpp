// A program named like a system one in the panel's folder is never run in its place: route and
// msiexec are started by their full path, and the scripts call taskkill and TIMEOUT by theirs.
// The tests' slow program copied into the working directory under each name writes
// "<name>.started" if it runs (and, told so, ends at once); the bare names show that it would.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "main/pages/database_contract.h"
#include "main/pages/self_update.h"
#include "main/pages/vpn_route.h"
#include "platform/win32/launcher.h"
#include "service/installation.h"
#include "service/script.h"
#include "support/working_directory.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The product's own script line that calls `program`.
std::string LineCalling(const std::vector<service::ScriptLine>& script, const std::string& program) {
  for (const service::ScriptLine& line : script) {
    if (line.text.find(program) != std::string::npos) return line.text;
  }
  ADD_FAILURE() << "no line calls " << program;
  return {};
}

class SystemProgramsTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  void SetUp() override {
    InFreshWorkingDirectory::SetUp();
    SetEnvironmentVariableW(L"VEL_SLOW_PROGRAM_MS", L"0");
    for (const char* name : {"route.exe", "msiexec.exe", "taskkill.exe", "timeout.exe"}) {
      ASSERT_TRUE(fs::copy_file(VEL_MARKER_PROGRAM, name));
    }
    // Not a package Windows Installer would take: the real msiexec refuses it and ends.
    std::ofstream("odbc.msi", std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"VEL_SLOW_PROGRAM_MS", nullptr);
    InFreshWorkingDirectory::TearDown();
  }
  // Runs a command line, or a script of one line through the system's cmd, and waits.
  void Run(const std::string& command_line) { launcher.RunHidden(command_line, 60s); }
  void RunScriptLine(const std::string& line) {
    service::WriteScript("probe.bat", {line});
    Run(launcher.SystemProgram("cmd") + " /c probe.bat");
  }

  win32::ShellLauncher launcher;
};

TEST_F(SystemProgramsTest, TheProductsCommandsRunNoneOfThem) {
  Run(RouteDeleteCommand(launcher.SystemProgram(kRouteProgram)));
  Run(launcher.SystemProgram(database::kInstallerProgram) + std::string(database::kInstallArguments));
  RunScriptLine(LineCalling(PanelUpdateScript(), "taskkill"));
  RunScriptLine(LineCalling(service::UpdateScript(), "TIMEOUT"));
  RunScriptLine(LineCalling(service::RemovalScript(), "TIMEOUT"));
  for (const char* marker : {"route.started", "msiexec.started", "taskkill.started", "timeout.started"}) {
    EXPECT_FALSE(fs::exists(marker)) << marker;
  }
}

// The control: by their bare names each of them would have run from the working directory.
TEST_F(SystemProgramsTest, TheirBareNamesWouldRunThem) {
  Run("route delete 192.178.44.0");
  Run("msiexec" + std::string(database::kInstallArguments));
  RunScriptLine("taskkill /F /IM vel_client.exe");
  RunScriptLine("TIMEOUT /T 20");
  for (const char* marker : {"route.started", "msiexec.started", "taskkill.started", "timeout.started"}) {
    EXPECT_TRUE(fs::exists(marker)) << marker;
  }
}

}  // namespace
}  // namespace vel
