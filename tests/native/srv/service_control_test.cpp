/*
 * Tests ServiceState, ServiceStart, ServiceStop and ServiceStateQuery against a scripted manager
 * that logs each call, counts status queries and sleeps, and tracks open handles and watches.
 * One-off operations open the manager and then the service, and close them in reverse order; an
 * unreachable manager or service reads as stopped for ServiceState and as failure for start and
 * stop. Start and stop poll the status, sleeping for the wait hint but at least 100, and give up
 * when the check point falls or a query fails. ServiceStateQuery keeps the manager handle between
 * questions, opens the service for each question, and where the manager can watch it asks nothing
 * while the watch lasts.
 */
#include "srv/service_control.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/scripted_service_manager.h"

namespace vel::srv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using vel::testing::ScriptedServiceManager;
using vel::testing::Status;
namespace st = service_state;

// A nullopt in a status script makes the query that would return it fail.
constexpr std::optional<ServiceStatus> kQueryFails = std::nullopt;

// Every operation leaves no handle open and closes the service before the manager.
void ExpectHandlesClosed(const ScriptedServiceManager& scm) {
  EXPECT_EQ(scm.open_handles, 0);
  const auto& j = scm.journal;
  // find gives end() for an entry that never happened; the order is checked only when the service
  // was closed.
  const auto service_closed = std::find(j.begin(), j.end(), "Close service");
  const auto manager_closed = std::find(j.begin(), j.end(), "Close manager");
  if (service_closed != j.end()) {
    EXPECT_LT(service_closed, manager_closed);
  }
}

// One case of ServiceState: whether the manager opens, whether the service exists, the status it
// reports, and the state expected.
struct QueryRow {
  const char* name;
  bool manager_opens;
  bool service_installed;
  std::optional<ServiceStatus> status;
  std::uint32_t expected;
};

TEST(ServiceState, ReportsTheManagersStateOrStoppedWhenUnreachable) {
  // Every state the manager reports is passed through as it is, and any failure on the way to it
  // reads as stopped.
  const QueryRow rows[] = {
      {"running", true, true, Status(st::kRunning), st::kRunning},
      {"start pending", true, true, Status(st::kStartPending, 3, 500), st::kStartPending},
      {"paused", true, true, Status(st::kPaused), st::kPaused},
      {"manager refused", false, true, Status(st::kRunning), st::kStopped},
      {"not installed", true, false, Status(st::kRunning), st::kStopped},
      {"status query fails", true, true, kQueryFails, st::kStopped},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServiceManager scm;
    scm.manager_opens = row.manager_opens;
    scm.service_installed = row.service_installed;
    scm.statuses = {row.status};
    EXPECT_EQ(ServiceState(scm, "vizazozora"), row.expected);
    ASSERT_FALSE(scm.journal.empty());
    // The manager is opened first in every case, and the service is opened right after it whenever
    // the manager opened.
    EXPECT_EQ(scm.journal.front(), "OpenManager 1");
    if (row.manager_opens) {
      EXPECT_EQ(scm.journal[1], "OpenService vizazozora 4");
    }
    ExpectHandlesClosed(scm);
  }
}

// expected_queries counts status queries after the start call, and expected_sleeps lists each
// sleep's length in order.
struct StartRow {
  const char* name;
  bool manager_opens = true;
  bool service_installed = true;
  bool start_accepted = true;
  std::vector<std::optional<ServiceStatus>> statuses;
  bool expected;
  std::size_t expected_queries;
  std::vector<std::uint32_t> expected_sleeps;
};

TEST(ServiceStart, FollowsTheServiceUntilItRunsOrStopsProgressing) {
  // A refused start, missing service or unopened manager fails without any query. Polling goes on
  // while the check point rises or stays and ends with failure when it falls, a query fails or the
  // service stops. Sleeps come only between queries, each as long as the wait hint but at least
  // 100: hints 0 and 30 both give 100.
  const StartRow rows[] = {
      {.name = "already running: the manager refuses the start",
       .start_accepted = false,
       .statuses = {Status(st::kRunning)},
       .expected = false,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "not installed",
       .service_installed = false,
       .statuses = {Status(st::kRunning)},
       .expected = false,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "manager refused",
       .manager_opens = false,
       .statuses = {Status(st::kRunning)},
       .expected = false,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "runs at once",
       .statuses = {Status(st::kRunning)},
       .expected = true,
       .expected_queries = 1,
       .expected_sleeps = {}},
      {.name = "check point rises",
       .statuses = {Status(st::kStartPending, 1, 200), Status(st::kStartPending, 2, 300), Status(st::kRunning)},
       .expected = true,
       .expected_queries = 3,
       .expected_sleeps = {200, 300}},
      {.name = "check point stays",
       .statuses = {Status(st::kStartPending, 4, 150), Status(st::kStartPending, 4, 150),
                    Status(st::kStartPending, 4, 150), Status(st::kRunning)},
       .expected = true,
       .expected_queries = 4,
       .expected_sleeps = {150, 150, 150}},
      {.name = "check point falls",
       .statuses = {Status(st::kStartPending, 3, 200), Status(st::kStartPending, 2, 200), Status(st::kRunning)},
       .expected = false,
       .expected_queries = 2,
       .expected_sleeps = {200}},
      {.name = "first status query fails",
       .statuses = {kQueryFails, Status(st::kRunning)},
       .expected = false,
       .expected_queries = 1,
       .expected_sleeps = {}},
      {.name = "status query fails while pending",
       .statuses = {Status(st::kStartPending, 1, 200), kQueryFails, Status(st::kRunning)},
       .expected = false,
       .expected_queries = 2,
       .expected_sleeps = {200}},
      {.name = "service stops instead of running",
       .statuses = {Status(st::kStartPending, 0, 200), Status(st::kStopped, 0, 0), Status(st::kRunning)},
       .expected = false,
       .expected_queries = 2,
       .expected_sleeps = {200}},
      {.name = "short wait hints are stretched to the poll interval",
       .statuses = {Status(st::kStartPending, 1, 0), Status(st::kStartPending, 2, 30), Status(st::kRunning)},
       .expected = true,
       .expected_queries = 3,
       .expected_sleeps = {100, 100}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServiceManager scm;
    scm.manager_opens = row.manager_opens;
    scm.service_installed = row.service_installed;
    scm.start_accepted = row.start_accepted;
    scm.statuses = row.statuses;
    // Statuses left unread in the script show where polling stopped, as in the rows whose last
    // status is running but the result is false.
    EXPECT_EQ(ServiceStart(scm, "vizazozora"), row.expected);
    EXPECT_EQ(scm.queries, row.expected_queries);
    EXPECT_THAT(scm.sleeps, ElementsAreArray(row.expected_sleeps));
    if (row.manager_opens) {
      EXPECT_EQ(scm.journal.at(1), "OpenService vizazozora 20");  // 0x14
    }
    ExpectHandlesClosed(scm);
  }
}

// Like StartRow, with the status the control call replies with instead of a start flag.
struct StopRow {
  const char* name;
  bool manager_opens = true;
  bool service_installed = true;
  ControlReply reply;
  std::vector<std::optional<ServiceStatus>> statuses;
  bool expected;
  std::size_t expected_queries;
  std::vector<std::uint32_t> expected_sleeps;
};

TEST(ServiceStop, TakesTheRepliedStatusAndWaitsUntilStopped) {
  // A refused stop succeeds only when its reply says stopped, and makes no query. An accepted stop
  // polls; running between checks is waited out at the minimum of 100 instead of failing, a
  // falling check point or a failed query while pending fails. An accepted stop whose reply
  // already said stopped stays a success even when the one query after it fails.
  const StopRow rows[] = {
      {.name = "already stopped: refused, but the reply says stopped",
       .reply = {false, Status(st::kStopped)},
       .statuses = {Status(st::kRunning)},
       .expected = true,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "refused without a status",
       .reply = {false, std::nullopt},
       .statuses = {Status(st::kStopped)},
       .expected = false,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "refused while starting",
       .reply = {false, Status(st::kStartPending, 2, 100)},
       .statuses = {Status(st::kStopped)},
       .expected = false,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "manager refused",
       .manager_opens = false,
       .reply = {false, Status(st::kStopped)},
       .statuses = {Status(st::kStopped)},
       .expected = false,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "not installed",
       .service_installed = false,
       .reply = {false, Status(st::kStopped)},
       .statuses = {Status(st::kStopped)},
       .expected = false,
       .expected_queries = 0,
       .expected_sleeps = {}},
      {.name = "stop pending, then stopped",
       .reply = {true, Status(st::kStopPending)},
       .statuses = {Status(st::kStopPending, 1, 250), Status(st::kStopPending, 2, 250), Status(st::kStopped)},
       .expected = true,
       .expected_queries = 3,
       .expected_sleeps = {250, 250}},
      // A service that hands the stop to its worker, which finishes its exchange first.
      {.name = "accepted, still running a while, then stop pending, then stopped",
       .reply = {true, Status(st::kRunning)},
       .statuses = {Status(st::kRunning), Status(st::kRunning), Status(st::kStopPending, 1, 250), Status(st::kStopped)},
       .expected = true,
       .expected_queries = 4,
       .expected_sleeps = {100, 100, 250}},
      {.name = "accepted, still running, then stopped",
       .reply = {true, Status(st::kStopPending)},
       .statuses = {Status(st::kRunning), Status(st::kStopped)},
       .expected = true,
       .expected_queries = 2,
       .expected_sleeps = {100}},
      {.name = "check point falls",
       .reply = {true, Status(st::kStopPending)},
       .statuses = {Status(st::kStopPending, 5, 250), Status(st::kStopPending, 1, 250), Status(st::kStopped)},
       .expected = false,
       .expected_queries = 2,
       .expected_sleeps = {250}},
      {.name = "query fails after an accepted stop that was still pending",
       .reply = {true, Status(st::kStopPending)},
       .statuses = {kQueryFails},
       .expected = false,
       .expected_queries = 1,
       .expected_sleeps = {}},
      {.name = "query fails after an accepted stop that already stopped",
       .reply = {true, Status(st::kStopped)},
       .statuses = {kQueryFails},
       .expected = true,
       .expected_queries = 1,
       .expected_sleeps = {}},
      {.name = "query fails while pending",
       .reply = {true, Status(st::kStopPending)},
       .statuses = {Status(st::kStopPending, 1, 200), kQueryFails},
       .expected = false,
       .expected_queries = 2,
       .expected_sleeps = {200}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServiceManager scm;
    scm.manager_opens = row.manager_opens;
    scm.service_installed = row.service_installed;
    scm.control_reply = row.reply;
    scm.statuses = row.statuses;
    // Stop uses a differently cased service name from start, as the journal checks below expect.
    EXPECT_EQ(ServiceStop(scm, "VizAzozora"), row.expected);
    EXPECT_EQ(scm.queries, row.expected_queries);
    EXPECT_THAT(scm.sleeps, ElementsAreArray(row.expected_sleeps));
    if (row.manager_opens) {
      EXPECT_EQ(scm.journal.at(1), "OpenService VizAzozora 36");  // 0x24
    }
    if (row.manager_opens && row.service_installed) {
      // The stop request is the first call after the service opens, before any status query.
      EXPECT_EQ(scm.journal.at(2), "Control 1");
    }
    ExpectHandlesClosed(scm);
  }
}

TEST(ServiceStop, ManagerFailureOpensNothingElse) {
  ScriptedServiceManager scm;
  scm.manager_opens = false;
  // A manager that cannot be opened leads to no further open or close, so the journal holds only
  // that one call.
  EXPECT_FALSE(ServiceStop(scm, "VizAzozora"));
  EXPECT_THAT(scm.journal, ElementsAre("OpenManager 1"));
}

// The journal of one question put to a kept query.
std::vector<std::string> JournalOf(ScriptedServiceManager& scm, ServiceStateQuery& query, std::uint32_t& state) {
  // Everything logged after this index came from this one State call; the state itself is passed
  // out through the reference.
  const std::size_t before = scm.journal.size();
  state = query.State();
  return {scm.journal.begin() + static_cast<std::ptrdiff_t>(before), scm.journal.end()};
}

TEST(ServiceStateQuery, KeepsOnlyTheManagersHandleBetweenQuestions) {
  ScriptedServiceManager scm;
  scm.statuses = {Status(st::kRunning)};
  {
    // The query is scoped so its destruction can be checked to close the manager.
    ServiceStateQuery query(scm, "vizazozora");
    std::uint32_t state = 0;
    // A manager that cannot watch is asked to once; then it is asked about the state each time.
    EXPECT_THAT(JournalOf(scm, query, state),
                ElementsAre("OpenManager 1", "OpenService vizazozora 4", "Query", "Close service", "Watch vizazozora"));
    EXPECT_EQ(state, st::kRunning);
    for (int i = 0; i < 3; ++i) {
      EXPECT_THAT(JournalOf(scm, query, state), ElementsAre("OpenService vizazozora 4", "Query", "Close service"));
      EXPECT_EQ(state, st::kRunning);
      EXPECT_EQ(scm.open_service_handles, 0);
      // Between questions exactly one handle, the manager's, stays open and no service handle
      // does.
      EXPECT_EQ(scm.open_handles, 1);
    }
  }
  // Destroying the query closed the kept manager handle, and that close is the last call made.
  EXPECT_EQ(scm.open_handles, 0);
  EXPECT_EQ(scm.journal.back(), "Close manager");
}

// Whatever happened to the service between two questions, the answer is a one-off query's.
TEST(ServiceStateQuery, AnswersAsAOneOffQueryAfterEveryChangeBetweenQuestions) {
  struct Step {
    const char* name;
    std::function<void(ScriptedServiceManager&)> change;
    std::uint32_t expected;
  };
  // The script changes the service, removes it, reinstalls it, restarts or refuses the manager and
  // fails the status, each between two questions. Each expected state is also what a fresh one-off
  // ServiceState gives for the same script.
  const Step steps[] = {
      {"stopped from outside", [](auto& scm) { scm.statuses = {Status(st::kStopped)}; }, st::kStopped},
      {"started from outside", [](auto& scm) { scm.statuses = {Status(st::kStartPending)}; }, st::kStartPending},
      {"running", [](auto& scm) { scm.statuses = {Status(st::kRunning)}; }, st::kRunning},
      {"removed", [](auto& scm) { scm.service_installed = false; }, st::kStopped},
      {"still removed", [](auto&) {}, st::kStopped},
      {"installed again, stopped",
       [](auto& scm) {
         scm.service_installed = true;
         scm.statuses = {Status(st::kStopped)};
       },
       st::kStopped},
      {"manager restarted", [](auto& scm) { scm.statuses = {Status(st::kRunning)}, scm.Restart(); }, st::kRunning},
      {"after the restart", [](auto&) {}, st::kRunning},
      {"status cannot be read", [](auto& scm) { scm.statuses = {kQueryFails}; }, st::kStopped},
      {"manager refuses", [](auto& scm) { scm.manager_opens = false, scm.Restart(); }, st::kStopped},
      {"manager back", [](auto& scm) { scm.manager_opens = true, scm.statuses = {Status(st::kPaused)}; }, st::kPaused},
  };
  ScriptedServiceManager scm;
  scm.statuses = {Status(st::kRunning)};
  ServiceStateQuery query(scm, "vizazozora");
  // The first question opens the kept manager before any step changes the script.
  EXPECT_EQ(query.State(), st::kRunning);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(scm);
    EXPECT_EQ(query.State(), step.expected);
    // A separate manager with the same script gives the one-off answer the kept query must match.
    ScriptedServiceManager one_off;
    one_off.manager_opens = scm.manager_opens;
    one_off.service_installed = scm.service_installed;
    one_off.statuses = scm.statuses;
    EXPECT_EQ(ServiceState(one_off, "vizazozora"), step.expected);
    EXPECT_EQ(scm.open_service_handles, 0);
    // At most the kept manager handle remains, and none while the manager refuses.
    EXPECT_LE(scm.open_handles, 1);
  }
}

// A refused call on the kept handle is not taken for the service's state: a fresh manager
// answers at once, and is kept for the questions after.
TEST(ServiceStateQuery, ARefusalOnTheKeptHandleIsAnsweredByAFreshManager) {
  for (std::size_t n = 0; n < 2; ++n) {  // the kept handle's open and query
    SCOPED_TRACE(n);
    ScriptedServiceManager scm;
    scm.statuses = {Status(st::kRunning)};
    ServiceStateQuery query(scm, "vizazozora");
    // This first question opens the kept manager before faults are set, so fail_at counts only
    // calls made after it.
    query.State();
    fakes::CallFaults faults;
    faults.fail_at = n;
    scm.faults = &faults;
    std::uint32_t state = 0;
    const auto journal = JournalOf(scm, query, state);
    EXPECT_EQ(state, st::kRunning);
    // The kept manager whose call failed is closed once and exactly one fresh manager is opened in
    // its place within the same question.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Close manager"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "OpenManager 1"), 1);
    EXPECT_EQ(scm.open_service_handles, 0);
    // After the swap, only the fresh manager's handle remains.
    EXPECT_EQ(scm.open_handles, 1);
    // The next question goes through the fresh handle with no further reopening.
    EXPECT_THAT(JournalOf(scm, query, state), ElementsAre("OpenService vizazozora 4", "Query", "Close service"));
    EXPECT_EQ(state, st::kRunning);
  }
}

// While a watch lasts nothing is asked; once it ends the manager is, and a service that is not
// stopped is watched again. A stopped one is asked about at every question and never watched.
TEST(ServiceStateQuery, AsksNothingWhileTheSystemWatchesTheService) {
  struct Step {
    const char* name;
    std::function<void(ScriptedServiceManager&)> change;
    std::uint32_t expected;
    std::vector<std::string> journal;
  };
  // A question answered by the manager without a watch attempt; kAskedAndWatched adds the attempt.
  const std::vector<std::string> kAsked = {"OpenService vizazozora 4", "Query", "Close service"};
  const std::vector<std::string> kAskedAndWatched = {"OpenService vizazozora 4", "Query", "Close service",
                                                     "Watch vizazozora"};
  // The service moves on from outside: the manager answers the new state, the watch reports it.
  const auto moves_to = [](std::uint32_t state) {
    return [state](ScriptedServiceManager& scm) {
      scm.statuses = {Status(state)};
      scm.watched_state = state;
    };
  };
  // The watch ends; the manager answers the state.
  const auto watch_ends_at = [](std::uint32_t state) {
    return [state](ScriptedServiceManager& scm) {
      scm.statuses = {Status(state)};
      scm.watched_state.reset();
    };
  };
  const auto nothing = [](ScriptedServiceManager&) {};
  // While a watch lasts its reported state is the answer and nothing is called. Once it ends the
  // manager is asked, and a service that is not stopped is watched again. When the retry yields no
  // watch, later questions keep asking and try a watch again only once the state changes, as from
  // running to paused.
  const Step steps[] = {
      {"quiet", nothing, st::kRunning, {}},
      {"stop told", [](auto& scm) { scm.watched_state = st::kStopPending; }, st::kStopPending, {}},
      {"watch ended at the stop", watch_ends_at(st::kStopped), st::kStopped, kAsked},
      {"stopped, asked again", nothing, st::kStopped, kAsked},
      {"started from outside", moves_to(st::kStartPending), st::kStartPending, kAskedAndWatched},
      {"running told", [](auto& scm) { scm.watched_state = st::kRunning; }, st::kRunning, {}},
      {"watch lost while running", watch_ends_at(st::kRunning), st::kRunning, kAskedAndWatched},
      {"no watch to be had: asked", nothing, st::kRunning, kAsked},
      {"still none: not tried again", nothing, st::kRunning, kAsked},
      {"paused from outside: tried again", moves_to(st::kPaused), st::kPaused, kAskedAndWatched},
      {"quiet again", nothing, st::kPaused, {}},
  };
  ScriptedServiceManager scm;
  scm.watchable = true;
  scm.statuses = {Status(st::kRunning)};
  // watched_state is what the fake's watch reports; having a value means the watch still lasts,
  // and reset ends it.
  scm.watched_state = st::kRunning;
  ServiceStateQuery query(scm, "vizazozora");
  std::uint32_t state = 0;
  // The first question opens the manager, asks once and starts the watch every later step relies
  // on.
  EXPECT_THAT(JournalOf(scm, query, state),
              ElementsAre("OpenManager 1", "OpenService vizazozora 4", "Query", "Close service", "Watch vizazozora"));
  EXPECT_EQ(state, st::kRunning);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(scm);
    EXPECT_EQ(JournalOf(scm, query, state), step.journal);
    EXPECT_EQ(state, step.expected);
    EXPECT_EQ(scm.open_service_handles, 0);
    // At most one watch is held at a time, however often it is renewed.
    EXPECT_LE(scm.open_watches, 1);
  }
}

// An ended watch is let go at once: it may hold the service, which could then not be deleted.
TEST(ServiceStateQuery, LetsGoOfAnEndedWatchAtTheNextQuestion) {
  ScriptedServiceManager scm;
  scm.watchable = true;
  scm.statuses = {Status(st::kRunning)};
  scm.watched_state = st::kRunning;
  {
    ServiceStateQuery query(scm, "vizazozora");
    query.State();
    EXPECT_EQ(scm.open_watches, 1);
    // Ending the watch here, with the service now stopped, makes the next question ask and leave
    // it unwatched.
    scm.watched_state.reset();
    scm.statuses = {Status(st::kStopped)};
    EXPECT_EQ(query.State(), st::kStopped);
    // The ended watch was closed during that question, not kept until destruction.
    EXPECT_EQ(scm.open_watches, 0);
    scm.statuses = {Status(st::kRunning)};
    scm.watched_state = st::kRunning;
    EXPECT_EQ(query.State(), st::kRunning);
    // A running service is watched again at the next question, with one watch open.
    EXPECT_EQ(scm.open_watches, 1);
  }
  // Destroying the query let go of its watch and its manager handle.
  EXPECT_EQ(scm.open_watches, 0);
  EXPECT_EQ(scm.open_handles, 0);
}

}  // namespace
}  // namespace vel::srv
