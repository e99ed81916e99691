#pragma once
// What the panel relies on from the booking service: its names, its program file, its switches,
// and the names of the values it shares with the panel in the settings key. Nothing else spells them.
#include <array>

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
// `net` by its full path: it does not depend on the PATH of whoever runs the script.
inline constexpr const char* kNetCommand = "%systemroot%\\system32\\net";
// Lets the stopped service's process end before its program file is deleted.
inline constexpr const char* kWaitForStop = "TIMEOUT /T 20";

// The settings key shared with the service.
inline constexpr const char* kSettingsKeyPath = "Software\\VelServer\\";

namespace value {
// Written by the panel.
inline constexpr const char* kClientCode = "id";
inline constexpr const char* kPassword = "pass";
inline constexpr const char* kDatabasePath = "path";
inline constexpr const char* kProxyHost = "proxy";
inline constexpr const char* kProxyLogin = "proxylogin";
inline constexpr const char* kProxyPassword = "proxypass";
inline constexpr const char* kProxyPort = "proxyport";
inline constexpr const char* kVipnetAddress = "vipnet_ip";
inline constexpr const char* kAccessProbe = "test";
inline constexpr const char* kOneOffMessage = "sysmessage";
// Written by the service.
inline constexpr const char* kServicePath = "service_path";
inline constexpr const char* kRecordCount = "record_cnt";
inline constexpr const char* kRecordTime = "record_time";
inline constexpr const char* kReloadSpecialists = "reload_spec";
inline constexpr const char* kReloadTimetable = "reload_rasp";
inline constexpr const char* kReloadPatients = "reload_user";
inline constexpr const char* kPatientCount = "user_cnt";
inline constexpr const char* kQueryTime = "query_time";
inline constexpr const char* kQueryIn = "query_in";
inline constexpr const char* kErrorMessage = "error_msg";
inline constexpr const char* kErrorTime = "error_time";
inline constexpr const char* kCriticalError = "critical_error";
inline constexpr const char* kServiceStart = "service_start";
inline constexpr const char* kServiceStop = "service_stop";
inline constexpr const char* kVersion = "version";
inline constexpr const char* kLogGlobal = "log_global";
inline constexpr const char* kLogSystem = "log_system";
inline constexpr const char* kLogSql = "log_sql";
inline constexpr const char* kLogLogin = "log_login";
inline constexpr const char* kLogZapis = "log_zapis";
inline constexpr const char* kLogDelete = "log_delete";
}  // namespace value

}  // namespace vel::contract
