// The system's notifications of a service's state, followed for the status tick, over the real
// service control manager and the stand-in booking service. What matters beside the states: a
// watch must never keep the service from being removed and installed again.
#include "platform/win32/service_state_watch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/service_manager.h"
#include "service/contract.h"
#include "srv/service_control.h"
#include "standin_driver.h"

namespace vel::win32 {
namespace {

namespace st = service_state;
constexpr DWORD kDeadlineMs = 10'000;

bool WaitFor(const std::function<bool()>& condition, DWORD timeout_ms = kDeadlineMs) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!condition()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(5);
  }
  return true;
}

class ServiceStateWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(standin_.installed()); }
  bool Start() { return srv::ServiceStart(*scm_, contract::kServiceName); }

  std::unique_ptr<ServiceManager> scm_ = NewSystemServiceManager();

 private:
  standin::InstalledStandIn standin_;
};

TEST_F(ServiceStateWatchTest, AStoppedServiceIsNotWatched) {
  EXPECT_EQ(WatchServiceState(contract::kServiceName), nullptr);
  EXPECT_EQ(WatchServiceState("no_such_service_here"), nullptr);
}

// Every state on the way down is told, without a question, and the watch ends at "stopped".
TEST_F(ServiceStateWatchTest, FollowsTheStopThroughItsPendingState) {
  standin::SetStandInBehaviour({.stop_pending_ms = 1500});
  ASSERT_TRUE(Start());
  const auto watch = WatchServiceState(contract::kServiceName);
  ASSERT_NE(watch, nullptr);
  std::vector<std::optional<std::uint32_t>> seen{watch->State()};
  EXPECT_EQ(seen.back(), std::optional<std::uint32_t>(st::kRunning));

  const auto manager = OpenManagerHandle(*scm_, service_access::kManagerConnect);
  const auto service = OpenServiceHandle(*scm_, manager, contract::kServiceName, service_access::kStop);
  ASSERT_TRUE(scm_->Control(service.get(), service_control::kStop).accepted);
  EXPECT_TRUE(WaitFor([&] {
    const auto state = watch->State();
    if (seen.empty() || seen.back() != state) seen.push_back(state);
    return !state.has_value();
  }));
  EXPECT_EQ(seen, (std::vector<std::optional<std::uint32_t>>{st::kRunning, st::kStopPending, std::nullopt}));
  EXPECT_EQ(srv::ServiceState(*scm_, contract::kServiceName), st::kStopped);
}

// The booking service's own removal stops it and deletes it at once; an installation may follow
// straight away. A watch still holding its handle then would leave the old service marked for
// deletion, and the installation would fail.
TEST_F(ServiceStateWatchTest, LetsGoInTimeForTheServiceToBeRemovedAndInstalledAgain) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Start());
    const auto watch = WatchServiceState(contract::kServiceName);
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(standin::RunStandIn(contract::kUninstallSwitch), 0);
    EXPECT_EQ(standin::RunStandIn(contract::kInstallSwitch), 0);
    EXPECT_FALSE(watch->State().has_value());
  }
}

// A watch ended while it waits for a notification (the panel closing) must neither hang nor
// leave its handle behind.
TEST_F(ServiceStateWatchTest, EndsWhileWaitingAndLeavesNothingBehind) {
  ASSERT_TRUE(Start());
  for (int i = 0; i < 20; ++i) {
    const auto watch = WatchServiceState(contract::kServiceName);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->State(), std::optional<std::uint32_t>(st::kRunning));
  }
  ASSERT_TRUE(srv::ServiceStop(*scm_, contract::kServiceName));
  ASSERT_EQ(standin::RunStandIn(contract::kUninstallSwitch), 0);
  EXPECT_EQ(standin::RunStandIn(contract::kInstallSwitch), 0);
}

}  // namespace
}  // namespace vel::win32
