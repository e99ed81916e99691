/*
 * Tests the menu commands StartFromMenu, StopFromMenu and RestartFromMenu against a scripted
 * service manager, checking the order of service opens, start and control calls, information boxes
 * and status refreshes. Dialogs write their boxes into the manager's own journal, so CommandSteps
 * can filter one ordered log down to the steps that matter. Restart runs a stop and then a start,
 * each followed by a refresh, and shows its success box only after both. A refusal shows a failure
 * box, with kAdministratorRightsLine appended after a CRLF when the refusal was for lack of
 * rights. Every case also checks that no handle stays open.
 */
#include "srv/menu_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/scripted_service_manager.h"
#include "platform/failure.h"

namespace vel::srv {
namespace {

using ::testing::ElementsAreArray;
using vel::testing::ScriptedServiceManager;
using vel::testing::Status;
namespace st = service_state;

// Boxes go into the manager's journal, so their order against the service calls shows.
class JournalDialogs final : public Dialogs {
 public:
  explicit JournalDialogs(std::vector<std::string>& journal) : journal_(journal) {}
  // Information is the only box the commands under test may show; every other dialog fails the
  // test.
  void Information(std::string_view text) override { journal_.push_back("Information " + std::string(text)); }
  bool Confirm(std::string_view, std::string_view) override {
    ADD_FAILURE() << "no confirmation expected";
    return false;
  }
  void Error(std::string_view) override { ADD_FAILURE() << "no error box expected"; }
  void Message(std::string_view, std::string_view) override { ADD_FAILURE() << "no message expected"; }

 private:
  std::vector<std::string>& journal_;
};

using Command = void (*)(ServiceManager&, Dialogs&, const StatusRefresh&);

// Defaults describe an installed service whose start is accepted and whose stop is accepted with a
// stop-pending reply.
struct MenuRow {
  const char* name;
  Command command;
  bool service_installed = true;
  bool start_accepted = true;
  ControlReply reply{true, Status(st::kStopPending)};
  // Answered to the command's status queries one by one, in order.
  std::vector<std::optional<ServiceStatus>> statuses = {};
  std::vector<std::string> expected = {};  // the journal without queries, sleeps and the manager
};

// Keeps service opens, start and control calls, refreshes and boxes, dropping status queries,
// sleeps and the manager's own entries so rows stay short.
std::vector<std::string> CommandSteps(const std::vector<std::string>& journal) {
  std::vector<std::string> steps;
  for (const auto& entry : journal) {
    if (entry.starts_with("OpenService") || entry == "Start" || entry.starts_with("Control") || entry == "Refresh" ||
        entry.starts_with("Information")) {
      steps.push_back(entry);
    }
  }
  return steps;
}

TEST(ServiceMenu, MessagesAndRefreshesInTheirOrder) {
  // A refused start or a missing service shows the start failure box before the refresh; a stop
  // refused with a stopped reply counts as done and shows nothing. Restart starts only after a
  // successful stop and its refresh, and shows "Служба перезапущена" only after the second
  // refresh; a start that falls back to stopped reports a start failure.
  const MenuRow rows[] = {
      {.name = "Запустить: runs",
       .command = StartFromMenu,
       .statuses = {Status(st::kRunning)},
       .expected = {"OpenService vizazozora 20", "Start", "Refresh"}},
      {.name = "Запустить: already running",
       .command = StartFromMenu,
       .start_accepted = false,
       .statuses = {Status(st::kRunning)},
       .expected = {"OpenService vizazozora 20", "Start", "Information Ошибка запуска службы", "Refresh"}},
      {.name = "Запустить: not installed",
       .command = StartFromMenu,
       .service_installed = false,
       .expected = {"OpenService vizazozora 20", "Information Ошибка запуска службы", "Refresh"}},
      {.name = "Остановить: stops",
       .command = StopFromMenu,
       .statuses = {Status(st::kStopped)},
       .expected = {"OpenService VizAzozora 36", "Control 1", "Refresh"}},
      {.name = "Остановить: already stopped",
       .command = StopFromMenu,
       .reply = {false, Status(st::kStopped)},
       .expected = {"OpenService VizAzozora 36", "Control 1", "Refresh"}},
      {.name = "Остановить: not installed",
       .command = StopFromMenu,
       .service_installed = false,
       .expected = {"OpenService VizAzozora 36", "Information Ошибка остановки службы", "Refresh"}},
      {.name = "Перезапустить: stops and starts",
       .command = RestartFromMenu,
       .statuses = {Status(st::kStopped), Status(st::kRunning)},
       .expected = {"OpenService vizazozora 36", "Control 1", "Refresh", "OpenService vizazozora 20", "Start",
                    "Refresh", "Information Служба перезапущена"}},
      {.name = "Перезапустить: already stopped, then starts",
       .command = RestartFromMenu,
       .reply = {false, Status(st::kStopped)},
       .statuses = {Status(st::kRunning)},
       .expected = {"OpenService vizazozora 36", "Control 1", "Refresh", "OpenService vizazozora 20", "Start",
                    "Refresh", "Information Служба перезапущена"}},
      {.name = "Перезапустить: not installed, so no start",
       .command = RestartFromMenu,
       .service_installed = false,
       .expected = {"OpenService vizazozora 36", "Information Ошибка остановки службы", "Refresh"}},
      {.name = "Перезапустить: stop refused, so no start",
       .command = RestartFromMenu,
       .reply = {false, {}},
       .statuses = {Status(st::kRunning)},
       .expected = {"OpenService vizazozora 36", "Control 1", "Information Ошибка остановки службы", "Refresh"}},
      {.name = "Перезапустить: stops, start refused",
       .command = RestartFromMenu,
       .start_accepted = false,
       .statuses = {Status(st::kStopped)},
       .expected = {"OpenService vizazozora 36", "Control 1", "Refresh", "OpenService vizazozora 20", "Start",
                    "Information Ошибка запуска службы", "Refresh"}},
      {.name = "Перезапустить: stops, start ends stopped",
       .command = RestartFromMenu,
       .statuses = {Status(st::kStopped), Status(st::kStartPending, 1), Status(st::kStopped)},
       .expected = {"OpenService vizazozora 36", "Control 1", "Refresh", "OpenService vizazozora 20", "Start",
                    "Information Ошибка запуска службы", "Refresh"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServiceManager scm;
    scm.service_installed = row.service_installed;
    scm.start_accepted = row.start_accepted;
    scm.control_reply = row.reply;
    scm.statuses = row.statuses;
    JournalDialogs dialogs(scm.journal);
    // The refresh only logs "Refresh", so its position against the calls and boxes shows in the
    // journal.
    row.command(scm, dialogs, [&] { scm.journal.push_back("Refresh"); });
    EXPECT_THAT(CommandSteps(scm.journal), ElementsAreArray(row.expected));
    // Zero open handles means every handle opened was closed, on the failing paths too.
    EXPECT_EQ(scm.open_handles, 0);
  }
}

// The rights line follows the failure text after a CRLF, so a box ends with exactly this suffix
// when rights were missing.
const std::string kRightsLine = "\r\n" + std::string(kAdministratorRightsLine);

// Without administrator rights the service opens for its status but not for control: the
// message says what to do about it.
TEST(ServiceMenu, RefusalForLackOfRightsAddsTheRightsLine) {
  const struct {
    const char* name;
    Command command;
    std::vector<std::string> expected;
  } rows[] = {
      {"Запустить",
       StartFromMenu,
       {"OpenService vizazozora 20", "Information Ошибка запуска службы" + kRightsLine, "Refresh"}},
      {"Остановить",
       StopFromMenu,
       {"OpenService VizAzozora 36", "Information Ошибка остановки службы" + kRightsLine, "Refresh"}},
      {"Перезапустить",
       RestartFromMenu,
       {"OpenService vizazozora 36", "Information Ошибка остановки службы" + kRightsLine, "Refresh"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServiceManager scm;
    // control_denied refuses start and stop for lack of rights while the service still opens, so
    // each command reaches its failure box.
    scm.control_denied = true;
    scm.statuses = {Status(st::kStopped)};
    JournalDialogs dialogs(scm.journal);
    row.command(scm, dialogs, [&] { scm.journal.push_back("Refresh"); });
    EXPECT_THAT(CommandSteps(scm.journal), ElementsAreArray(row.expected));
    EXPECT_EQ(scm.open_handles, 0);
  }
}

// Whichever call of a command the manager refuses: a refusal for lack of rights gives its
// failure message the rights line, any other refusal never does, and a refusal the command
// gets over (a stop refused with the stopped state) shows nothing.
TEST(ServiceMenu, EveryRefusedCallCarriesItsReasonToTheMessage) {
  const std::pair<const char*, Command> commands[] = {
      {"Запустить", StartFromMenu}, {"Остановить", StopFromMenu}, {"Перезапустить", RestartFromMenu}};
  for (const auto& [name, command] : commands) {
    for (const bool for_rights : {true, false}) {
      // Counted over every n, so each command and reason must show at least one failure box
      // somewhere.
      std::size_t failures_shown = 0;
      // n walks the manager's calls one by one, failing call n in each pass until a pass in which
      // no call was failed.
      for (std::size_t n = 0;; ++n) {
        SCOPED_TRACE(std::string(name) + (for_rights ? " for rights" : " otherwise") + ", call " + std::to_string(n));
        fakes::CallFaults faults;
        faults.fail_at = n;
        faults.for_lack_of_rights = for_rights;
        ScriptedServiceManager scm;
        scm.faults = &faults;
        // The statuses pass through pending states so stop and start each make several queries,
        // giving more calls to fail.
        scm.statuses = {Status(st::kStopPending, 1), Status(st::kStopped), Status(st::kStartPending, 1),
                        Status(st::kRunning)};
        std::vector<std::string> boxes;
        JournalDialogs dialogs(boxes);
        // Boxes go to their own vector here and the refresh does nothing, so only the messages are
        // checked.
        command(scm, dialogs, [] {});
        EXPECT_EQ(scm.open_handles, 0);
        if (faults.failed.empty()) break;  // the command made fewer calls than n
        for (const auto& box : boxes) {
          // The restart success box can still appear when the failed call was one the command got
          // over, and it is not a failure message.
          if (box == "Information Служба перезапущена") continue;
          ++failures_shown;
          EXPECT_EQ(box.ends_with(kRightsLine), for_rights) << box;
          EXPECT_TRUE(box.starts_with("Information Ошибка ")) << box;
        }
      }
      EXPECT_GT(failures_shown, 0u) << name;
    }
  }
}

TEST(ServiceMenu, AFailingRefreshEndsTheCommand) {
  ScriptedServiceManager scm;
  scm.statuses = {Status(st::kStopped)};
  JournalDialogs dialogs(scm.journal);
  const auto failing_refresh = [] { throw Failure("Invalid data type for 'record_cnt'"); };
  // An exception from the refresh is not caught by the command: it leaves RestartFromMenu and
  // skips the start.
  EXPECT_THROW(RestartFromMenu(scm, dialogs, failing_refresh), Failure);
  // Stopped, but the refresh after the stop failed: no start and no message.
  EXPECT_THAT(CommandSteps(scm.journal), ElementsAreArray({"OpenService vizazozora 36", "Control 1"}));
  // Handles are closed even when the refresh throws.
  EXPECT_EQ(scm.open_handles, 0);
}

}  // namespace
}  // namespace vel::srv
