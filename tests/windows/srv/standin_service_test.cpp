// The stand-in booking service under the real service control manager, driven through the
// panel's own service control functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/service_manager.h"
#include "platform/win32/unicode.h"
#include "service/contract.h"
#include "settings/value_names.h"
#include "srv/menu_commands.h"
#include "srv/service_control.h"
#include "standin_driver.h"
#include "win32_handles.h"

namespace vel::srv {
namespace {

using standin::InstalledStandIn;
using standin::StandInBehaviour;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
namespace st = service_state;
namespace v = settings::value;

// Passes every call through and keeps each status the manager answered.
class RecordingServiceManager final : public ServiceManager {
 public:
  // Holds a reference, so the wrapped manager must outlive the recorder; each test builds one on
  // the stack over scm_.
  explicit RecordingServiceManager(ServiceManager& inner) : inner_(inner) {}
  // Statuses in the order the manager answered them. A query that returned nothing leaves no
  // entry.
  std::vector<ServiceStatus> seen;

  ScmRawHandle OpenManager(std::uint32_t access) override { return inner_.OpenManager(access); }
  ScmRawHandle OpenServiceByName(ScmRawHandle m, std::string_view name, std::uint32_t access) override {
    return inner_.OpenServiceByName(m, name, access);
  }
  // This is the only call that records anything. The status is handed back unchanged after it is
  // kept, so the wrapped waits behave as they would over the real manager.
  std::optional<ServiceStatus> QueryStatus(ScmRawHandle service) override {
    auto status = inner_.QueryStatus(service);
    if (status) seen.push_back(*status);
    return status;
  }
  bool Start(ScmRawHandle service) override { return inner_.Start(service); }
  ControlReply Control(ScmRawHandle service, std::uint32_t control) override {
    return inner_.Control(service, control);
  }
  void Close(ScmRawHandle handle) override { inner_.Close(handle); }
  bool RefusedForRights() override { return inner_.RefusedForRights(); }
  void SleepMs(std::uint32_t ms) override { inner_.SleepMs(ms); }
  std::chrono::milliseconds MonotonicNow() override { return inner_.MonotonicNow(); }

 private:
  ServiceManager& inner_;
};

// Keeps the texts of information, error and plain messages in the order shown, dropping the
// captions. Confirm always answers no.
class NotedDialogs final : public Dialogs {
 public:
  std::vector<std::string> shown;
  void Information(std::string_view text) override { shown.emplace_back(text); }
  bool Confirm(std::string_view, std::string_view) override { return false; }
  void Error(std::string_view text) override { shown.emplace_back(text); }
  void Message(std::string_view text, std::string_view) override { shown.emplace_back(text); }
};

// Reads a string from the settings key in the 32-bit view. It gives nullopt when the key cannot be
// opened, and otherwise whatever ReadString answers.
std::optional<std::string> SettingsString(std::string_view name) {
  const standin::UniqueKey key = standin::OpenLocalMachine32(settings::kKeyPath, KEY_QUERY_VALUE, false);
  if (!key) return std::nullopt;
  return standin::ReadString(key.get(), name);
}

// The settings value as seen by a 64-bit program: the service must not write there.
bool PresentInNativeView(std::string_view name) {
  HKEY raw = nullptr;
  // KEY_WOW64_64KEY asks for the 64-bit view even from a 32-bit test process. A key that cannot be
  // opened counts as the value being absent.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\VelServer", 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &raw) !=
      ERROR_SUCCESS) {
    return false;
  }
  const standin::UniqueKey key(raw);
  // Only existence is asked: no type or data buffer is passed, so a value of any type counts as
  // present.
  return RegQueryValueExW(key.get(), win32::Widen(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

// Deletes each named value, so a later read sees only what the service wrote afterwards. A value
// that is already gone does no harm, because RegDeleteValueW's result is ignored.
void ForgetSettingsValues(std::initializer_list<const char*> names) {
  const standin::UniqueKey key = standin::OpenLocalMachine32(settings::kKeyPath, KEY_SET_VALUE, true);
  // An ASSERT in a void helper returns only from the helper. The failure is recorded, but the
  // calling test runs on.
  ASSERT_TRUE(key);
  for (const char* name : names) RegDeleteValueW(key.get(), win32::Widen(name).c_str());
}

std::optional<std::string> RegisteredDisplayName() {
  // The lambda yields the opened key or nullptr, so the owner never holds a handle from a failed
  // open.
  const standin::UniqueKey key([] {
    HKEY raw = nullptr;
    const std::wstring path = win32::Widen(contract::kRegistrationKeyPath);
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &raw) == ERROR_SUCCESS ? raw : nullptr;
  }());
  // A missing registration key gives nullopt, which the install test reads as the service having
  // been removed.
  if (!key) return std::nullopt;
  return standin::ReadString(key.get(), contract::kDisplayNameValue);
}

// The manager's whole status record of the service, exit codes included.
SERVICE_STATUS RawStatus() {
  SERVICE_STATUS status{};
  const standin::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  // If either open fails, the zero-filled record comes back, so its exit codes read as 0.
  if (!manager) return status;
  const standin::UniqueServiceHandle service(
      OpenServiceW(manager.get(), win32::Widen(contract::kServiceName).c_str(), SERVICE_QUERY_STATUS));
  if (service) QueryServiceStatus(service.get(), &status);
  return status;
}

// Asks `done` every 100 ms until it says yes or `timeout_ms` have gone by.
template <typename Done>
bool WaitFor(Done done, DWORD timeout_ms) {
  // The condition is asked first, so one that already holds returns at once. Once the deadline has
  // passed, false comes back without a last try; with 15'000 ms that is at most about 150 polls.
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!done()) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(100);
  }
  return true;
}

class StandInService : public ::testing::Test {
 protected:
  // Every test reaches the system's service control manager through this one object.
  std::unique_ptr<ServiceManager> scm_ = win32::NewSystemServiceManager();
};

TEST_F(StandInService, InstallRegistersWithDisplayNameAndUninstallRemovesIt) {
  {
    const InstalledStandIn standin;
    ASSERT_TRUE(standin.installed());
    const auto display_name = RegisteredDisplayName();
    ASSERT_TRUE(display_name.has_value());
    EXPECT_FALSE(display_name->empty());
    EXPECT_EQ(ServiceState(*scm_, contract::kServiceName), st::kStopped);
    // Installing over an existing registration keeps it usable.
    EXPECT_EQ(standin::RunStandIn(contract::kInstallSwitch), 0);
    EXPECT_TRUE(RegisteredDisplayName().has_value());
  }
  EXPECT_FALSE(RegisteredDisplayName().has_value());
  EXPECT_FALSE(ServiceStart(*scm_, contract::kServiceName));
  EXPECT_FALSE(ServiceStop(*scm_, contract::kServiceNameForStop));
}

TEST_F(StandInService, StartsWritesItsValuesAndStops) {
  // Cleared before installing, so the checks below see only values written by this start and not
  // leftovers from an earlier test.
  ForgetSettingsValues({v::kServiceStart, v::kServiceStop, v::kVersion});
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());

  ASSERT_TRUE(ServiceStart(*scm_, contract::kServiceName));
  EXPECT_EQ(ServiceState(*scm_, contract::kServiceName), st::kRunning);
  EXPECT_FALSE(ServiceStart(*scm_, contract::kServiceName)) << "a running service cannot be started again";

  EXPECT_EQ(SettingsString(v::kVersion), "7");
  EXPECT_THAT(SettingsString(v::kServiceStart).value_or(""), ::testing::Not(::testing::IsEmpty()));
  EXPECT_FALSE(PresentInNativeView(v::kServiceStart)) << "values belong in the 32-bit view";
  for (const char* name : {v::kServicePath, v::kRecordCount, v::kRecordTime, v::kReloadSpecialists, v::kReloadTimetable,
                           v::kReloadPatients, v::kPatientCount, v::kQueryTime, v::kQueryIn, v::kErrorMessage,
                           v::kErrorTime, v::kCriticalError}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(SettingsString(name).has_value());
  }
  for (const char* log : {v::kLogGlobal, v::kLogSystem, v::kLogSql, v::kLogLogin, v::kLogZapis, v::kLogDelete}) {
    SCOPED_TRACE(log);
    // Each log value must hold at least one CRLF.
    EXPECT_THAT(SettingsString(log).value_or(""), HasSubstr("\r\n"));
  }

  ASSERT_TRUE(ServiceStop(*scm_, contract::kServiceNameForStop));
  EXPECT_EQ(ServiceState(*scm_, contract::kServiceName), st::kStopped);
  EXPECT_THAT(SettingsString(v::kServiceStop).value_or(""), ::testing::Not(::testing::IsEmpty()));
  EXPECT_THAT(SettingsString(v::kLogGlobal).value_or(""), EndsWith("Служба остановлена"));
  EXPECT_TRUE(ServiceStop(*scm_, contract::kServiceNameForStop)) << "a stopped service counts as stopped";
}

// Pending phases report their state with a check point that moves on; the waits follow them.
TEST_F(StandInService, StaysPendingWithAdvancingCheckPoints) {
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  // Both pending phases last 2000 ms, so each operation below must wait at least 1800 ms; the
  // check allows 200 ms less than the full time.
  standin::SetStandInBehaviour({.start_pending_ms = 2000, .stop_pending_ms = 2000});

  // Start and stop share one loop: each row pairs an operation with the pending state whose check
  // points it collects.
  const struct {
    const char* name;
    bool (*operation)(ServiceManager&, std::string_view);
    std::uint32_t pending;
  } phases[] = {{"start", ServiceStart, st::kStartPending}, {"stop", ServiceStop, st::kStopPending}};
  for (const auto& phase : phases) {
    SCOPED_TRACE(phase.name);
    // A fresh recorder for each phase, so seen holds only that phase's statuses.
    RecordingServiceManager recording(*scm_);
    const auto began = scm_->MonotonicNow();
    EXPECT_TRUE(phase.operation(recording, contract::kServiceName));
    EXPECT_GE(scm_->MonotonicNow() - began, std::chrono::milliseconds(1800));
    std::vector<std::uint32_t> check_points;
    for (const auto& status : recording.seen) {
      if (status.state == phase.pending) check_points.push_back(status.check_point);
    }
    // At least three pending answers, never decreasing and rising overall. For example, 1, 2, 2, 3
    // passes, while 2, 2, 2 fails the last check.
    ASSERT_GE(check_points.size(), 3u);
    EXPECT_TRUE(std::is_sorted(check_points.begin(), check_points.end()));
    EXPECT_GT(check_points.back(), check_points.front());
  }
}

TEST_F(StandInService, FailsToStartWhenTold) {
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  // 600 ms of start pending here, and 3000 ms for the menu run below.
  standin::SetStandInBehaviour({.start_pending_ms = 600, .fail_start = true});
  ForgetSettingsValues({v::kErrorMessage});

  EXPECT_FALSE(ServiceStart(*scm_, contract::kServiceName));
  EXPECT_EQ(ServiceState(*scm_, contract::kServiceName), st::kStopped);
  EXPECT_THAT(SettingsString(v::kErrorMessage).value_or(""), ::testing::Not(::testing::IsEmpty()));
  const SERVICE_STATUS status = RawStatus();
  // A failed start reports ERROR_SERVICE_SPECIFIC_ERROR with service code 1. The fall test below
  // expects code 2, so the two cases can be told apart.
  EXPECT_EQ(status.dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_SPECIFIC_ERROR));
  EXPECT_EQ(status.dwServiceSpecificExitCode, 1u);

  // From the menu, after seconds of start pending: the failed start's message, then "stopped".
  standin::SetStandInBehaviour({.start_pending_ms = 3000, .fail_start = true});
  NotedDialogs dialogs;
  std::vector<std::uint32_t> refreshed;
  // The lambda records the state each refresh would show. Exactly one refresh, showing stopped,
  // must follow the single error message.
  StartFromMenu(*scm_, dialogs, [&] { refreshed.push_back(ServiceState(*scm_, contract::kServiceName)); });
  EXPECT_THAT(dialogs.shown, ElementsAre("Ошибка запуска службы"));
  EXPECT_THAT(refreshed, ElementsAre(st::kStopped));
}

// A fall: running, then stopped with an exit code without anyone asking.
TEST_F(StandInService, FallsOnItsOwnWhenTold) {
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  // The service reports running, then stops by itself 1500 ms later; the wait below allows 15 s
  // for the manager to show stopped.
  standin::SetStandInBehaviour({.fall_after_ms = 1500});

  ASSERT_TRUE(ServiceStart(*scm_, contract::kServiceName));
  EXPECT_EQ(ServiceState(*scm_, contract::kServiceName), st::kRunning);
  EXPECT_TRUE(WaitFor([&] { return ServiceState(*scm_, contract::kServiceName) == st::kStopped; }, 15'000));
  EXPECT_EQ(RawStatus().dwServiceSpecificExitCode, 2u);
}

// Told to, the running service writes the time of its last request again and again, as after
// each exchange with its server, and no more once stopped. The value is taken away before each
// look: its text changes only once a second, the write itself every 200 ms.
TEST_F(StandInService, WritesItsQueryTimeWhileRunningWhenTold) {
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  standin::SetStandInBehaviour({.write_every_ms = 200});
  // Deletes the query time and polls for up to 3 s until it is back. A deleted value can reappear
  // only through a fresh write, whatever its text.
  const auto written_again = [] {
    ForgetSettingsValues({v::kQueryTime});
    return WaitFor([] { return SettingsString(v::kQueryTime).has_value(); }, 3000);
  };

  ASSERT_TRUE(ServiceStart(*scm_, contract::kServiceName));
  EXPECT_TRUE(written_again()) << "not written while running";
  // A second success shows that the write repeats instead of happening once at start.
  EXPECT_TRUE(written_again()) << "written once, not every period";
  // The shape is two digits, dot, two digits, dot, four digits, a space, then three
  // colon-separated pairs of digits.
  EXPECT_THAT(SettingsString(v::kQueryTime).value_or(""),
              ::testing::MatchesRegex(R"(\d\d\.\d\d\.\d\d\d\d \d\d:\d\d:\d\d)"));
  ASSERT_TRUE(ServiceStop(*scm_, contract::kServiceNameForStop));
  ForgetSettingsValues({v::kQueryTime});
  // One second is five write periods, so a value appearing now would mean the writes went on after
  // the stop.
  EXPECT_FALSE(WaitFor([] { return SettingsString(v::kQueryTime).has_value(); }, 1000)) << "written after the stop";
}

// Like a real service cleaning up, the process lives on after "stopped"; its program file is in
// use until it ends and can be deleted after.
TEST_F(StandInService, LivesOnAfterStoppedWithItsProgramInUse) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  // A folder of its own under the temp path. CreateDirectoryW's result is ignored, so a folder
  // left by an earlier run is reused.
  const std::wstring folder = std::wstring(temp) + L"vel_standin_linger";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring copy = folder + L"\\vel_service.exe";
  ASSERT_TRUE(CopyFileW(standin::StandInProgramPath().c_str(), copy.c_str(), FALSE));
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  // Installing again with the copy's path points the registration at the copy, so the process
  // started below runs from it.
  ASSERT_EQ(standin::RunStandIn(contract::kInstallSwitch, copy), 0) << "registration not moved to the copy";
  standin::SetStandInBehaviour({.linger_ms = 2500});

  ASSERT_TRUE(ServiceStart(*scm_, contract::kServiceName));
  ASSERT_TRUE(ServiceStop(*scm_, contract::kServiceNameForStop));
  const auto stopped = scm_->MonotonicNow();
  // Deleting right after the stop must fail, because the lingering process still runs from the
  // copy.
  EXPECT_FALSE(DeleteFileW(copy.c_str())) << "the program was deleted while its process lived on";
  EXPECT_TRUE(WaitFor([&] { return DeleteFileW(copy.c_str()) != FALSE; }, 15'000)) << "the process kept the file";
  // With a linger of 2500 ms, the file may free only after at least 1500 ms have passed since the
  // stop.
  EXPECT_GE(scm_->MonotonicNow() - stopped, std::chrono::milliseconds(1500));
  // Runs again so the copy goes even when the wait above gave up; the folder can be removed only
  // once it is empty.
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST_F(StandInService, LeavesAMessageAndANonStringValueWhenTold) {
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  // The message must keep its CRLF on the way through the registry, and the record count is
  // written as a DWORD instead of a string.
  standin::SetStandInBehaviour({.sysmessage = "Обновите клиент\r\nдо версии 14", .dword_value = v::kRecordCount});
  ForgetSettingsValues({v::kOneOffMessage});

  ASSERT_TRUE(ServiceStart(*scm_, contract::kServiceName));
  EXPECT_EQ(SettingsString(v::kOneOffMessage), "Обновите клиент\r\nдо версии 14");
  const standin::UniqueKey key = standin::OpenLocalMachine32(settings::kKeyPath, KEY_QUERY_VALUE, false);
  ASSERT_TRUE(key);
  // ReadString finds nothing for the DWORD-typed value while ReadDword finds it, so both the type
  // and the presence are checked.
  EXPECT_FALSE(standin::ReadString(key.get(), v::kRecordCount).has_value());
  EXPECT_TRUE(standin::ReadDword(key.get(), v::kRecordCount).has_value());
  EXPECT_TRUE(ServiceStop(*scm_, contract::kServiceNameForStop));
  // Later tests in this prefix start a panel: neither may greet it.
  ForgetSettingsValues({v::kOneOffMessage, v::kRecordCount});
}

TEST_F(StandInService, MenuCommandsControlTheRealService) {
  const InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  NotedDialogs dialogs;
  std::vector<std::uint32_t> refreshed;  // the state each refresh would show
  // Each refresh appends the state the manager reports at that moment.
  const StatusRefresh refresh = [&] { refreshed.push_back(ServiceState(*scm_, contract::kServiceName)); };

  // Trace: the first start refreshes running. A second start fails with the start error and still
  // refreshes running. Restart refreshes stopped, then running, and tells of the restart. Stop
  // refreshes stopped. That gives two texts and five states.
  StartFromMenu(*scm_, dialogs, refresh);
  StartFromMenu(*scm_, dialogs, refresh);
  RestartFromMenu(*scm_, dialogs, refresh);
  StopFromMenu(*scm_, dialogs, refresh);

  EXPECT_THAT(dialogs.shown, ElementsAre("Ошибка запуска службы", "Служба перезапущена"));
  EXPECT_THAT(refreshed, ElementsAre(st::kRunning, st::kRunning, st::kStopped, st::kRunning, st::kStopped));
}

}  // namespace
}  // namespace vel::srv
