#pragma once
// The settings key and the names of its values. Nothing else spells them.
namespace vel::settings {

// The settings key, shared with the booking service, which reads the configuration and writes
// its status there.
inline constexpr const char* kKeyPath = "Software\\VelServer\\";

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

}  // namespace vel::settings
