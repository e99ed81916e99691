// The scripts' bytes on disk, the failure texts of writing them, and the general runner.
#include "service/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes/fake_launcher.h"
#include "platform/failure.h"
#include "support/working_directory.h"

namespace vel::service {
namespace {

using ScriptTest = vel::testing::InFreshWorkingDirectory;

// Named numbers map to fixed texts; any other number, 0 included, is shown as "I/O error" and its
// decimal value. SCOPED_TRACE tags a failing row with its number.
TEST(IoErrorText, NamedNumbersAndTheRestByNumber) {
  const std::pair<unsigned long, const char*> rows[] = {
      {2, "File not found"},
      {3, "Invalid filename"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {100, "Read beyond end of file"},
      {101, "Disk full"},
      {106, "Invalid numeric input"},
      {32, "I/O error 32"},  // a file in use
      {112, "I/O error 112"},
      {0, "I/O error 0"},
  };
  for (const auto& [number, text] : rows) {
    SCOPED_TRACE(number);
    EXPECT_EQ(IoErrorText(number), text);
  }
}

TEST_F(ScriptTest, EveryLineEndsWithCrLfInItsOwnCodePage) {
  // The old file is longer than the new script, so leftover bytes would show if the script were
  // not written from an emptied file.
  std::ofstream("update.bat") << "an older and much longer script that must not survive\r\nsecond line\r\n";
  // A line given without a code page is written in 1251, as the second line's expected bytes show.
  WriteScript("update.bat", {{"echo Дождитесь", CodePage::k866}, {"echo Дождитесь"}, {""}, {"pause"}});
  // "Дождитесь" in 866, then in 1251; an empty line is still a line.
  EXPECT_EQ(Contents("update.bat"),
            "echo \x84\xAE\xA6\xA4\xA8\xE2\xA5\xE1\xEC\r\n"
            "echo \xC4\xEE\xE6\xE4\xE8\xF2\xE5\xF1\xFC\r\n"
            "\r\n"
            "pause\r\n");
  // Only the script is left in the directory, with no side file from writing it.
  EXPECT_EQ(Entries(), std::vector<std::string>{"update.bat"});
}

TEST_F(ScriptTest, RunnerWritesTheWholeScriptBeforeItStarts) {
  struct Row {
    const char* name;
    bool pause;
    const char* bytes;
  } rows[] = {
      {"without pause", false, "vel_service.exe /install\r\ndel comand.bat\r\n"},
      {"with pause", true, "vel_service.exe /install\r\npause\r\ndel comand.bat\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeLauncher launcher;
    std::string at_start;
    // on_program runs when the program is launched, so at_start holds the file as the launched
    // script would find it.
    launcher.on_program = [&](const std::string&) { at_start = Contents("comand.bat"); };
    // With pause set, a pause line sits between the command and the closing line that deletes the
    // script.
    RunCommand(launcher, "vel_service.exe /install", row.pause);
    EXPECT_EQ(launcher.programs, std::vector<std::string>{".\\comand.bat"});
    EXPECT_EQ(at_start, row.bytes);
  }
}

TEST_F(ScriptTest, SecondRunRewritesTheScript) {
  fakes::FakeLauncher launcher;
  // A longer first script with a pause line, so the second run's bytes show the file was rewritten
  // in full.
  RunCommand(launcher, "first command with a long tail", true);
  RunCommand(launcher, "next", false);
  EXPECT_EQ(Contents("comand.bat"), "next\r\ndel comand.bat\r\n");
  EXPECT_EQ(launcher.programs, (std::vector<std::string>{".\\comand.bat", ".\\comand.bat"}));
}

TEST_F(ScriptTest, WriteFailureEndsTheRunnerBeforeTheLaunch) {
  // A folder at the script's name makes writing the script fail without removing the folder.
  std::filesystem::create_directories("comand.bat/inside");  // a folder cannot be replaced by the script
  struct Row {
    const char* name;
    std::function<void(Launcher&)> run;
    const char* text;
  } rows[] = {
      {"folder in the script's place", [](Launcher& l) { RunCommand(l, "vel_service.exe /install", false); },
       "I/O error 21"},  // EISDIR here; Windows names its own number
      {"missing folder", [](Launcher&) { WriteScript("missing/del.bat", {{"del vel_service.exe"}}); },
       "File not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeLauncher launcher;
    try {
      row.run(launcher);
      // Reaching here means the write went through without a Failure.
      ADD_FAILURE() << "written";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), row.text);
    }
    // The launcher must not be called when the script could not be written.
    EXPECT_TRUE(launcher.programs.empty());
  }
  // The failed write to "missing/del.bat" left no folder behind, and the blocking folder stays in
  // place.
  EXPECT_EQ(Entries(), std::vector<std::string>{"comand.bat"});  // nothing else left behind
  EXPECT_TRUE(std::filesystem::is_directory("comand.bat/inside"));
}

}  // namespace
}  // namespace vel::service
