#pragma once
// The stand-in's own control key, read once when the service starts. A test writes here what
// the stand-in should do on its next start; the settings key stays for the contract's values.
// Key under HKEY_LOCAL_MACHINE, 32-bit view.
namespace vel::standin {

inline constexpr const char* kControlKeyPath = "Software\\VelServiceStandIn";

// REG_DWORD: milliseconds to stay start pending (check point advancing) before running.
inline constexpr const char* kStartPendingMs = "start_pending_ms";
// REG_DWORD: milliseconds to stay stop pending after the stop control.
inline constexpr const char* kStopPendingMs = "stop_pending_ms";
// REG_DWORD: milliseconds the service goes on reporting "running" after it accepted the stop,
// before it reports "stop pending": a real service's worker finishing its exchange first.
inline constexpr const char* kRunningAfterStopMs = "running_after_stop_ms";
// REG_DWORD: non-zero makes the start fail (after the start pending time): stopped, exit code 1.
inline constexpr const char* kFailStart = "fail_start";
// REG_DWORD: milliseconds the process lives on after it has reported "stopped", as a real
// service's does while it cleans up; its program file stays in use meanwhile.
inline constexpr const char* kLingerMs = "linger_ms";
// REG_DWORD: milliseconds of running after which the service stops on its own (a fall: stopped
// with exit code 2, no stop pending); 0 runs until stopped.
inline constexpr const char* kFallAfterMs = "fall_after_ms";
// REG_DWORD: while running, every that many milliseconds the settings key's `query_time` is
// written anew, as a real service does after each exchange with its server; 0 never.
inline constexpr const char* kWriteEveryMs = "write_every_ms";
// REG_SZ: left in the settings key's `sysmessage` when the service starts.
inline constexpr const char* kSysMessage = "sysmessage";
// REG_SZ: the name of one status value to write as REG_DWORD instead of a string.
inline constexpr const char* kDwordValue = "dword_value";
// REG_SZ: the version to report instead of the built-in one.
inline constexpr const char* kVersion = "version";

}  // namespace vel::standin
