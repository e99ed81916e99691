#pragma once
// "Запускать при входе в Windows": a scheduled task that starts this program hidden in the
// notification area (switch /tray) when the user who set it up logs on. Windows skips programs
// that ask for elevation in the Run keys and the Startup folder; a task with the highest
// available run level starts them.
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/logon_task.h"

namespace vel::logon {

// The switch the task starts the program with: the window stays hidden until the icon's click.
inline constexpr std::string_view kHiddenStartSwitch = "/tray";

// Whether the program's command line (after its name) holds /tray, in any case.
bool HasHiddenStartSwitch(std::string_view command_line);

// One task per user, named after them.
std::string TaskName(std::string_view user_name);

// The task in the Task Scheduler's XML (schema 1.2, Windows 7): a logon trigger for `user_id`,
// that user's interactive token at the highest available run level, `program_path` in its own
// folder with /tray, no time limit, started and kept going on battery power.
std::string TaskXml(std::string_view user_id, std::string_view program_path);

// The item's check: the user's task exists and starts `program_path`. A task whose program cannot
// be read back counts as this program's. Failures propagate.
bool StartsAtLogon(LogonTasks& tasks, std::string_view program_path);

// The item's command. On: registers the task; a task of another copy of the panel is named in a
// confirmation box first and replaced only on OK. Off: deletes the task.
void ToggleStartAtLogon(LogonTasks& tasks, Dialogs& dialogs, std::string_view program_path);

}  // namespace vel::logon
