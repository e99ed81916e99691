/*
 * Builds batch scripts as lists of lines and turns them into file bytes, with each line converted
 * to its own code page and ended by CR LF. WriteScript writes those bytes whole and reports a
 * failed write as a Failure. The text of that Failure comes from the IoErrorText table, and its
 * outcome separates access denial from other refusals. RunCommand chains the pieces: the command,
 * an optional pause and a self-deleting last line are written to the command script, which is then
 * launched at once.
 */
#include "service/script.h"

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/text.h"
#include "service/contract.h"

namespace vel::service {
namespace {

struct IoError {
  unsigned long number;
  const char* text;
};

// The numbers that have a text of their own; any other is shown by its number.
constexpr IoError kIoErrors[] = {
    {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
    {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
    {106, "Invalid numeric input"},
};

}  // namespace

// A linear scan over the seven entries; for example 5 gives "File access denied", while 32 has no
// entry and gives "I/O error 32".
std::string IoErrorText(unsigned long number) {
  for (const IoError& error : kIoErrors) {
    if (error.number == number) return error.text;
  }
  return "I/O error " + std::to_string(number);
}

std::string ScriptBytes(const std::vector<ScriptLine>& lines) {
  std::string bytes;
  for (const ScriptLine& line : lines) {
    // Each line is converted on its own, so one script can mix a k866 console notice with k1251
    // lines, as the panel update script does.
    bytes += line.code_page == CodePage::k866 ? Utf8ToCp866(line.text) : Utf8ToCp1251(line.text);
    bytes += "\r\n";
  }
  return bytes;
}

void WriteScript(std::string_view file_name, const std::vector<ScriptLine>& lines) {
  if (const auto error = WriteWholeFile(file_name, ScriptBytes(lines))) {
    // Only access_denied maps to kAccessDenied, so callers can tell a rights refusal from every
    // other write failure, which all become kRefused.
    throw Failure(IoErrorText(error->number), error->access_denied ? Outcome::kAccessDenied : Outcome::kRefused);
  }
}

// Named by its folder too: the interpreter would read a bare "del.bat" as "del .bat".
void LaunchScript(Launcher& launcher, std::string_view file_name) {
  launcher.RunProgram(".\\" + std::string(file_name));
}

std::string DeleteItself(std::string_view file_name) { return "del " + std::string(file_name); }

std::vector<ScriptLine> DeleteProgramOnceLetGo(std::string_view file_name) {
  const std::string file(file_name);
  // tries starts at 0 and the retry runs only while it is below 10, so del runs at most 11 times:
  // once at the start and once after each of up to ten one-second pauses.
  return {
      "set tries=0",
      ":delete_program",
      "del " + file,
      "if exist " + file + " if %tries% lss 10 (set /a tries+=1 & " + contract::kTimeoutCommand +
          " /T 1 /NOBREAK >nul & goto delete_program)",
  };
}

void RunCommand(Launcher& launcher, std::string_view command, bool pause) {
  std::vector<ScriptLine> lines{std::string(command)};
  if (pause) lines.emplace_back(kPause);
  // The self-deletion goes after the command and the optional pause, so it runs only once both
  // have finished.
  lines.emplace_back(DeleteItself(contract::kCommandScript));
  WriteScript(contract::kCommandScript, lines);
  LaunchScript(launcher, contract::kCommandScript);
}

}  // namespace vel::service
