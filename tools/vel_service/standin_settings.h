#pragma once
// What a test asked the stand-in to do on this start (see standin_control.h).
#include <windows.h>

#include <string>

namespace vel::standin {

struct StandInSettings {
  DWORD start_pending_ms = 0;
  DWORD stop_pending_ms = 0;
  DWORD running_after_stop_ms = 0;
  bool fail_start = false;
  DWORD linger_ms = 0;
  DWORD fall_after_ms = 0;
  DWORD write_every_ms = 0;  // 0: never writes after the start
  std::string sysmessage;    // empty: leave none
  std::string dword_value;   // empty: every status value is a string
  std::string version;
};

StandInSettings ReadStandInSettings();

}  // namespace vel::standin
