#include "srv/service_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "fakes/scripted_service_manager.h"
#include "srv/service_control.h"

namespace vel::srv {
namespace {

using vel::testing::ScriptedServiceManager;
using vel::testing::Status;
namespace st = service_state;
using std::chrono::milliseconds;

struct EndlessRow {
  const char* name;
  bool stop;  // which operation waits
  std::uint32_t wait_hint_ms;
  bool check_point_rises;  // a rising or constant check point both keep the wait going
};

// A service that stays pending for ever: the wait must give up after the bound, pause at least
// the poll interval between queries, and report the pending state it saw last.
TEST(PendingWait, GivesUpOnAServiceThatNeverFinishes) {
  const EndlessRow rows[] = {
      {"start, zero wait hint, rising check point", false, 0, true},
      {"start, zero wait hint, constant check point", false, 0, false},
      {"start, 1 s wait hint", false, 1000, true},
      {"start, 700 ms wait hint", false, 700, true},
      {"start, wait hint far beyond the bound", false, 600'000, true},
      {"stop, zero wait hint", true, 0, true},
      {"stop, 2.5 s wait hint", true, 2500, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServiceManager scm;
    const std::uint32_t pending = row.stop ? st::kStopPending : st::kStartPending;
    scm.status_at = [&](std::size_t n) {
      return Status(pending, row.check_point_rises ? static_cast<std::uint32_t>(n) : 7, row.wait_hint_ms);
    };
    scm.control_reply = {true, Status(pending)};
    const milliseconds started = scm.now;

    const bool result = row.stop ? ServiceStop(scm, "VizAzozora") : ServiceStart(scm, "vizazozora");

    EXPECT_FALSE(result);
    const milliseconds waited = scm.now - started;
    EXPECT_GE(waited, kPendingBound);
    EXPECT_LT(waited, kPendingBound + kMinPollInterval);
    ASSERT_FALSE(scm.sleeps.empty());
    EXPECT_TRUE(std::all_of(scm.sleeps.begin(), scm.sleeps.end() - 1,
                            [](std::uint32_t ms) { return milliseconds(ms) >= kMinPollInterval; }));
    EXPECT_LE(scm.queries, static_cast<std::size_t>(kPendingBound / kMinPollInterval) + 1);
    EXPECT_EQ(scm.open_handles, 0);
  }
}

// A stop the service accepted but never acts on: "running" is waited out only up to the bound.
TEST(PendingWait, AnAcceptedStopStillRunningIsGivenUpAtTheBound) {
  ScriptedServiceManager scm;
  scm.control_reply = {true, Status(st::kRunning)};
  scm.statuses = {Status(st::kRunning)};
  const milliseconds started = scm.now;
  EXPECT_FALSE(ServiceStop(scm, "VizAzozora"));
  EXPECT_GE(scm.now - started, kPendingBound);
  EXPECT_LT(scm.now - started, kPendingBound + kMinPollInterval);
  EXPECT_EQ(scm.open_handles, 0);
}

// Only the stop waits out "running": a start that finds the service stopped again ends at once.
TEST(PendingWait, AStartThatFindsTheServiceStoppedEndsAtOnce) {
  ScriptedServiceManager scm;
  scm.statuses = {Status(st::kStopped)};
  EXPECT_FALSE(ServiceStart(scm, "vizazozora"));
  EXPECT_TRUE(scm.sleeps.empty());
}

TEST(PendingWait, ResultIsTheLastStateSeenWhenGivingUp) {
  ScriptedServiceManager scm;
  scm.status_at = [](std::size_t n) {
    return Status(n < 3 ? st::kStartPending : st::kContinuePending, static_cast<std::uint32_t>(n), 5000);
  };
  const ServiceStatus last =
      WaitWhilePending(scm, ScriptedServiceManager::kService, Status(st::kStartPending, 0, 5000), st::kRunning);
  EXPECT_EQ(last.state, st::kContinuePending);
  EXPECT_EQ(last.check_point, scm.queries - 1);
}

TEST(PendingWait, ReachedTargetEndsTheWaitWithoutSleeping) {
  ScriptedServiceManager scm;
  scm.statuses = {Status(st::kRunning)};
  const ServiceStatus last =
      WaitWhilePending(scm, ScriptedServiceManager::kService, Status(st::kRunning, 0, 3000), st::kRunning);
  EXPECT_EQ(last.state, st::kRunning);
  EXPECT_TRUE(scm.sleeps.empty());
  EXPECT_EQ(scm.queries, 0u);
}

}  // namespace
}  // namespace vel::srv
