#pragma once
// The panel's own files in its working directory and the commands of the script that replaces
// the running program: the script finds the program by this name, ends it and starts the new one.
namespace vel::panel_contract {

inline constexpr const char* kProgramFile = "vel_client.exe";
// The downloaded replacement, until the script renames it.
inline constexpr const char* kNewProgramFile = "vel_clientnew.exe";
// Shown in the script's console (code page 866) while the operator decides when to go on.
inline constexpr const char* kWaitForKeyNotice = "echo Дождитесь завершения ZudOzare и нажмите любую клавишу";
// Ends every running panel, this one included, so that its file can be deleted. By its full path:
// a taskkill.exe in the working directory would be found first by its bare name.
inline constexpr const char* kEndRunningPanel = "%systemroot%\\system32\\taskkill /F /IM";
inline constexpr const char* kStartCommand = "start";

}  // namespace vel::panel_contract
