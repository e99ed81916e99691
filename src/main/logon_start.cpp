/*
 * Builds, recognises and toggles the per-user logon task that starts the program with /tray.
 * StartsAtLogon and ToggleStartAtLogon both look the task up by the TaskName of the current user
 * name and judge it with IsThisProgram. IsThisProgram compares paths case-insensitively and
 * without surrounding quotes. The toggle then deletes the task, asks before replacing another
 * copy's task, or registers TaskXml for the user id. HasHiddenStartSwitch scans a command line for
 * the same switch the task passes.
 */
#include "main/logon_start.h"

#include <algorithm>
#include <utility>

namespace vel::logon {
namespace {

constexpr std::string_view kReplaceCaption = "Запускать при входе в Windows";

// Text for an element of the task's XML.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string_view FolderOf(std::string_view path) {
  const auto slash = path.find_last_of("\\/");
  // No separator gives an empty folder: "C:\Panel\vel.exe" gives "C:\Panel", while "vel.exe" gives
  // "".
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Windows paths ignore case; a command may have been quoted by whoever wrote the task.
bool SamePath(std::string_view a, std::string_view b) {
  auto unquoted = [](std::string_view path) {
    // Only a pair of quotes at both ends is stripped; a lone leading quote stays and makes the
    // compare fail.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') return path.substr(1, path.size() - 2);
    return path;
  };
  a = unquoted(a);
  b = unquoted(b);
  // Lowercasing is ASCII only, so other bytes must match exactly. Ranges of different length never
  // compare equal.
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool IsThisProgram(const FoundLogonTask& task, std::string_view program_path) {
  switch (task.kind) {
    case FoundLogonTask::Kind::kAbsent:
      return false;
    case FoundLogonTask::Kind::kUnreadable:
      // A task that exists but cannot be read back counts as this program's, so the menu check
      // shows on and the toggle deletes it.
      return true;
    case FoundLogonTask::Kind::kProgram:
      return SamePath(task.program, program_path);
  }
  return false;
}

}  // namespace

bool HasHiddenStartSwitch(std::string_view command_line) {
  std::size_t at = 0;
  while (at < command_line.size()) {
    const std::size_t start = command_line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(command_line.find_first_of(" \t", start), command_line.size());
    // Tokens are split on spaces and tabs only. "/TRAY" and a quoted "/tray" both match; "/trayx"
    // does not.
    if (SamePath(command_line.substr(start, end - start), kHiddenStartSwitch)) return true;
    at = end;
  }
  return false;
}

// The name depends only on the user name, so each user has one task whichever copy of the panel
// registered it.
std::string TaskName(std::string_view user_name) { return "Запись на прием - " + std::string(user_name); }

// Microsoft's task schema, version 1.2 (Windows 7); {user}, {command} and {folder} are filled in.
constexpr std::string_view kTaskTemplate = R"(<?xml version="1.0" encoding="UTF-16"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <Triggers>
    <LogonTrigger>
      <Enabled>true</Enabled>
      <UserId>{user}</UserId>
    </LogonTrigger>
  </Triggers>
  <Principals>
    <Principal id="Author">
      <UserId>{user}</UserId>
      <LogonType>InteractiveToken</LogonType>
      <RunLevel>HighestAvailable</RunLevel>
    </Principal>
  </Principals>
  <Settings>
    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>
    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>
    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>
    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>
    <Enabled>true</Enabled>
  </Settings>
  <Actions Context="Author">
    <Exec>
      <Command>{command}</Command>
      <Arguments>{switch}</Arguments>
      <WorkingDirectory>{folder}</WorkingDirectory>
    </Exec>
  </Actions>
</Task>
)";

std::string TaskXml(std::string_view user_id, std::string_view program_path) {
  const std::pair<std::string_view, std::string> fills[] = {{"{user}", Escaped(user_id)},
                                                            {"{command}", Escaped(program_path)},
                                                            {"{switch}", std::string(kHiddenStartSwitch)},
                                                            {"{folder}", Escaped(FolderOf(program_path))}};
  // One pass over the template, so that a filled-in text is never filled in again.
  std::string xml;
  // At each position the first matching placeholder is copied in and skipped. So a user id
  // containing "{folder}" stays literal.
  for (std::size_t at = 0; at < kTaskTemplate.size();) {
    const auto fill =
        std::ranges::find_if(fills, [&](const auto& f) { return kTaskTemplate.substr(at).starts_with(f.first); });
    if (fill == std::end(fills)) {
      xml += kTaskTemplate[at++];
    } else {
      xml += fill->second;
      at += fill->first.size();
    }
  }
  return xml;
}

bool StartsAtLogon(LogonTasks& tasks, std::string_view program_path) {
  return IsThisProgram(tasks.Find(TaskName(tasks.UserName())), program_path);
}

void ToggleStartAtLogon(LogonTasks& tasks, Dialogs& dialogs, std::string_view program_path) {
  const std::string name = TaskName(tasks.UserName());
  const FoundLogonTask found = tasks.Find(name);
  // Covers both this program's task and an unreadable one: either is deleted and the item turns
  // off.
  if (IsThisProgram(found, program_path)) {
    tasks.Delete(name);
    return;
  }
  // Only a readable task pointing at another path reaches the box; an absent task falls straight
  // through to registering.
  if (found.kind == FoundLogonTask::Kind::kProgram &&
      !dialogs.Confirm("При входе в Windows сейчас запускается другая копия панели:\r\n" + found.program +
                           "\r\nЗапускать вместо неё эту?\r\n" + std::string(program_path),
                       kReplaceCaption)) {
    return;
  }
  // Registered under the same name it was looked up by, with the user id rather than the user name
  // filled into the XML.
  tasks.Register(name, TaskXml(tasks.UserId(), program_path));
}

}  // namespace vel::logon
