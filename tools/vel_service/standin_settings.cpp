/*
 * Reads the control key once into StandInSettings, starting from the built-in version. A missing
 * key leaves every default in place: zero times, no failed start, empty strings. A single value
 * that is missing or of the wrong type falls back to its own default.
 */
#include "standin_settings.h"

#include "standin_control.h"
#include "win32_handles.h"

namespace vel::standin {
namespace {

// Each build carries its own version, so that an update shows in what the new build writes.
constexpr const char* kBuiltInVersion = VEL_STANDIN_VERSION;

}  // namespace

StandInSettings ReadStandInSettings() {
  StandInSettings settings;
  settings.version = kBuiltInVersion;
  const UniqueKey key = OpenLocalMachine32(kControlKeyPath, KEY_QUERY_VALUE, false);
  if (!key) return settings;
  settings.start_pending_ms = ReadDword(key.get(), kStartPendingMs).value_or(0);
  settings.stop_pending_ms = ReadDword(key.get(), kStopPendingMs).value_or(0);
  settings.running_after_stop_ms = ReadDword(key.get(), kRunningAfterStopMs).value_or(0);
  // Any non-zero DWORD makes the start fail.
  settings.fail_start = ReadDword(key.get(), kFailStart).value_or(0) != 0;
  settings.linger_ms = ReadDword(key.get(), kLingerMs).value_or(0);
  settings.fall_after_ms = ReadDword(key.get(), kFallAfterMs).value_or(0);
  settings.write_every_ms = ReadDword(key.get(), kWriteEveryMs).value_or(0);
  settings.sysmessage = ReadString(key.get(), kSysMessage).value_or("");
  settings.dword_value = ReadString(key.get(), kDwordValue).value_or("");
  // An empty string counts as unset, so the empty default version from SetStandInBehaviour keeps
  // the built-in one.
  if (auto version = ReadString(key.get(), kVersion); version && !version->empty()) settings.version = *version;
  return settings;
}

}  // namespace vel::standin
