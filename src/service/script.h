#pragma once
// Batch scripts: written whole into the working directory, then handed to the command
// interpreter, which goes on with them after the command (or the panel itself) has ended.
#include <string>
#include <string_view>
#include <vector>

#include "platform/launcher.h"

namespace vel::service {

// The console shows code page 866; every other line is stored in 1251 like all our texts.
enum class CodePage { k1251, k866 };

struct ScriptLine {
  std::string text;  // UTF-8
  CodePage code_page = CodePage::k1251;

  ScriptLine(std::string line, CodePage page = CodePage::k1251) : text(std::move(line)), code_page(page) {}
  ScriptLine(const char* line, CodePage page = CodePage::k1251) : text(line), code_page(page) {}
  bool operator==(const ScriptLine&) const = default;
};

inline constexpr const char* kPause = "pause";

// The text of the input/output failure for a system error number: "File not found",
// "File access denied", ..., "I/O error <number>" for the rest.
std::string IoErrorText(unsigned long number);

// The file's bytes: each line in its code page, each one (the last too) ended by CR LF.
std::string ScriptBytes(const std::vector<ScriptLine>& lines);

// Makes the script the whole content of `file_name` (a bare name: the working directory);
// an existing one is replaced, never appended to. Fails with IoErrorText.
void WriteScript(std::string_view file_name, const std::vector<ScriptLine>& lines);

// Starts the script in the working directory as ".\<file_name>"; a console opens for it,
// nothing waits for it and a failed start shows nothing.
void LaunchScript(Launcher& launcher, std::string_view file_name);

// The last line of a script that cleans up after itself.
std::string DeleteItself(std::string_view file_name);

// Deletes a program whose process has just been ended or stopped: the process may hold the file
// a few seconds more, so the deletion is tried again once a second until the file is gone, ten
// times at most. Without it the rename after it fails and the old program stays in place.
std::vector<ScriptLine> DeleteProgramOnceLetGo(std::string_view file_name);

// The general runner: "comand.bat" with the command, "pause" when asked, then its own
// deletion, launched at once.
void RunCommand(Launcher& launcher, std::string_view command, bool pause);

}  // namespace vel::service
