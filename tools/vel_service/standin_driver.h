#pragma once
// The tests' handle on the stand-in booking service: run its switches, tell it how to behave on
// its next start, and keep it installed for exactly the life of a guard.
#include <windows.h>

#include <string>
#include <string_view>

namespace vel::standin {

// How the stand-in behaves on its next start (see standin_control.h); defaults: a plain start.
struct StandInBehaviour {
  DWORD start_pending_ms = 0;
  DWORD stop_pending_ms = 0;
  DWORD running_after_stop_ms = 0;
  bool fail_start = false;
  DWORD linger_ms = 0;
  DWORD fall_after_ms = 0;
  DWORD write_every_ms = 0;
  std::string sysmessage = {};
  std::string dword_value = {};
  std::string version = {};
};

// Where the build put vel_service.exe, as a Windows path (drive Z: under Wine).
std::wstring StandInProgramPath();

// Runs vel_service.exe (or a copy of it) with one argument and returns its exit code, or -1 when
// it did not run.
int RunStandIn(std::string_view argument, const std::wstring& program = StandInProgramPath());

// Replaces the control key's content with `behaviour`.
void SetStandInBehaviour(const StandInBehaviour& behaviour);
// Removes the control key: the next start is a plain one.
void ClearStandInBehaviour();

// Installs the stand-in (after clearing any leftover of an earlier run) and removes it again,
// with its control key, when it goes out of scope, also when the test failed.
class InstalledStandIn {
 public:
  InstalledStandIn();
  ~InstalledStandIn();
  InstalledStandIn(const InstalledStandIn&) = delete;
  InstalledStandIn& operator=(const InstalledStandIn&) = delete;

  bool installed() const { return installed_; }

 private:
  bool installed_ = false;
};

}  // namespace vel::standin
