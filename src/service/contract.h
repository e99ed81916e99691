#pragma once
// What the panel relies on from the booking service: its names, its program file, its switches
// and the scripts that put it in place. The values it shares with the panel are named in
// settings/value_names.h.

namespace vel::contract {

// Name given to the service control manager for the start command and the status query.
inline constexpr const char* kServiceName = "vizazozora";
// The stop command and the registration key spell it this way; the manager ignores case.
inline constexpr const char* kServiceNameForStop = "VizAzozora";
inline constexpr const char* kRegistrationKeyPath = "SYSTEM\\CurrentControlSet\\services\\VizAzozora\\";
inline constexpr const char* kDisplayNameValue = "DisplayName";

inline constexpr const char* kProgramFile = "vel_service.exe";
inline constexpr const char* kInstallSwitch = "/install";
inline constexpr const char* kUninstallSwitch = "/uninstall";
// A downloaded replacement waits under this name until the update script swaps it in.
inline constexpr const char* kNewProgramFile = "vel_servicenew.exe";

// The scripts the panel writes into its working directory.
inline constexpr const char* kCommandScript = "comand.bat";
inline constexpr const char* kRemovalScript = "del.bat";
inline constexpr const char* kUpdateScript = "update.bat";
// `net` by its full path: it does not depend on the PATH of whoever runs the script, nor on what
// lies in the working directory.
inline constexpr const char* kNetCommand = "%systemroot%\\system32\\net";
// The system's TIMEOUT, by its full path like `net`: a TIMEOUT.exe in the working directory would
// be found first by its bare name.
inline constexpr const char* kTimeoutCommand = "%systemroot%\\system32\\TIMEOUT";
// Lets the stopped service's process end before its program file is deleted.
inline constexpr const char* kWaitForStop = "%systemroot%\\system32\\TIMEOUT /T 20";

}  // namespace vel::contract
