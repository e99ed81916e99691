#include "standin_driver.h"

#include <algorithm>

#include "platform/win32/unicode.h"
#include "service/contract.h"
#include "standin_control.h"
#include "win32_handles.h"

namespace vel::standin {
namespace {

constexpr DWORD kRunTimeoutMs = 60'000;

}  // namespace

std::wstring StandInProgramPath() {
  // The build-time path may use forward slashes; they become backslashes because the path goes
  // into a Windows command line.
  std::wstring path = win32::Widen(VEL_SERVICE_STANDIN_EXE);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

int RunStandIn(std::string_view argument, const std::wstring& program) {
  // The command is passed through data() because CreateProcessW may write into its command-line
  // buffer.
  std::wstring command = L"\"" + program + L"\" " + win32::Widen(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return -1;
  }
  const UniqueHandle thread(info.hThread);
  const UniqueHandle process(info.hProcess);
  // A process still running after 60 s, or a failed wait, gives -1, the same as one that never
  // started.
  if (WaitForSingleObject(process.get(), kRunTimeoutMs) != WAIT_OBJECT_0) return -1;
  DWORD exit_code = 0;
  GetExitCodeProcess(process.get(), &exit_code);
  return static_cast<int>(exit_code);
}

void SetStandInBehaviour(const StandInBehaviour& behaviour) {
  // Deleting first drops every value an earlier test set, so only the values below remain.
  ClearStandInBehaviour();
  const UniqueKey key = OpenLocalMachine32(kControlKeyPath, KEY_SET_VALUE, true);
  if (!key) return;
  WriteDword(key.get(), kStartPendingMs, behaviour.start_pending_ms);
  WriteDword(key.get(), kStopPendingMs, behaviour.stop_pending_ms);
  WriteDword(key.get(), kRunningAfterStopMs, behaviour.running_after_stop_ms);
  WriteDword(key.get(), kFailStart, behaviour.fail_start ? 1 : 0);
  WriteDword(key.get(), kLingerMs, behaviour.linger_ms);
  WriteDword(key.get(), kFallAfterMs, behaviour.fall_after_ms);
  WriteDword(key.get(), kWriteEveryMs, behaviour.write_every_ms);
  WriteString(key.get(), kSysMessage, behaviour.sysmessage);
  WriteString(key.get(), kDwordValue, behaviour.dword_value);
  WriteString(key.get(), kVersion, behaviour.version);
}

void ClearStandInBehaviour() {
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, win32::Widen(kControlKeyPath).c_str(), KEY_WOW64_32KEY, 0);
}

InstalledStandIn::InstalledStandIn() {
  ClearStandInBehaviour();
  RunStandIn(contract::kUninstallSwitch);
  // The uninstall result is ignored because a missing service is normal here; only the install
  // decides installed().
  installed_ = RunStandIn(contract::kInstallSwitch) == 0;
}

InstalledStandIn::~InstalledStandIn() {
  RunStandIn(contract::kUninstallSwitch);
  ClearStandInBehaviour();
}

}  // namespace vel::standin
