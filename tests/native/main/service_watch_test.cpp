/*
 * Drives ServiceWatch through scripted runs of state refreshes, own-command spans and clock jumps,
 * and checks which balloon texts it raises and in what order. Play builds a new watch for every
 * run, on a fake steady clock and a fixed time-of-day text, so every fall reads "Служба
 * остановлена 12:34:56". An OwnCommand kept in an optional marks a panel command from Begin to
 * End. Its Settles kind tells the watch how the service should end up, and the tables check that
 * the states passed on the way there stay quiet and that a later fall from outside is told again.
 */
#include "main/service_watch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vel {
namespace {

using std::chrono::seconds;

// These codes match the service manager's state values, stopped 1 through running 4; kNotInstalled
// lies outside that range and is passed where the service has no registration.
constexpr std::uint32_t kRunning = 4;
constexpr std::uint32_t kStopped = 1;
constexpr std::uint32_t kStartPending = 2;
constexpr std::uint32_t kStopPending = 3;
constexpr std::uint32_t kNotInstalled = 100;

// One refresh a second unless a row waits longer; an own command spans the steps between its
// beginning and its end (the scripts' refreshes come after the end).
struct Step {
  // Each kind reads only its own fields: refreshes read state and critical_error, waits read
  // wait_seconds, and begins read settles.
  enum Kind { kRefresh, kBegin, kEnd, kWait } kind = kRefresh;
  std::uint32_t state = kRunning;
  const char* critical_error = "";
  int wait_seconds = 0;
  ServiceWatch::Settles settles = ServiceWatch::Settles::kWithCommand;
};

// The aggregate fills its fields in declaration order, so each helper spells out the leading
// fields it skips; an empty critical_error means the refresh sees no error.
Step Tick(std::uint32_t state, const char* critical_error = "") { return {Step::kRefresh, state, critical_error}; }
Step Begin(ServiceWatch::Settles settles) { return {Step::kBegin, 0, "", 0, settles}; }
Step End() { return {Step::kEnd}; }
Step Wait(int s) { return {Step::kWait, 0, "", s}; }

// The balloons the refreshes and commands of `steps` raise, in order.
std::vector<std::string> Play(const std::vector<Step>& steps) {
  // Fake time moves only through the steps, by one second after each refresh and by a Wait's
  // amount; Begin and End take no time.
  auto now = std::chrono::steady_clock::time_point{} + seconds(1000);
  // The clock lambda captures now by reference, so every later change to now is what the watch
  // sees as the current time.
  ServiceWatch watch([&now] { return now; }, [] { return "12:34:56"; });
  // Declared after watch, so a run left inside an unfinished command destroys the OwnCommand
  // before the watch it refers to.
  std::optional<ServiceWatch::OwnCommand> own;
  std::vector<std::string> shown;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::kBegin:
        // emplace constructs the command on the watch and reset destroys it: the object's lifetime
        // is the command's span.
        own.emplace(watch, step.settles);
        break;
      case Step::kEnd:
        own.reset();
        break;
      case Step::kWait:
        now += seconds(step.wait_seconds);
        break;
      case Step::kRefresh:
        // Observe returns this refresh's balloons in order, which are appended as they are; when a
        // fall and an error come in one refresh the fall comes first.
        for (std::string& text : watch.Observe(step.state, step.critical_error)) shown.push_back(std::move(text));
        now += seconds(1);
        break;
    }
  }
  return shown;
}

TEST(ServiceWatch, BalloonsByRefreshes) {
  const std::string fell = "Служба остановлена 12:34:56";
  constexpr auto kWith = ServiceWatch::Settles::kWithCommand;
  constexpr auto kGone = ServiceWatch::Settles::kUninstalled;
  // kWithCommand settles when the command ends, kUninstalled once the service is seen not
  // installed, and kRunningAgain once it is seen running after a stop; the rows also show both
  // later kinds giving up after a deadline.
  constexpr auto kAgain = ServiceWatch::Settles::kRunningAgain;
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> balloons;
  };
  // The first refresh of a run only records what it finds. Later balloons come from a fall from
  // running or stop pending to stopped or not installed, and from a nonempty error text that
  // differs from the last one seen. A cleared error resets that memory, so the same text coming
  // back is told again.
  const Row rows[] = {
      {"state and error found at start-up say nothing", {Tick(kStopped, "нет базы"), Tick(kStopped, "нет базы")}, {}},
      {"running at start, then stopped from outside: once", {Tick(kRunning), Tick(kStopped), Tick(kStopped)}, {fell}},
      {"through stop pending to stopped: once", {Tick(kRunning), Tick(kStopPending), Tick(kStopped)}, {fell}},
      {"running to not installed from outside", {Tick(kRunning), Tick(kNotInstalled)}, {fell}},
      {"stopped at start, started, crashed: once", {Tick(kStopped), Tick(kRunning), Tick(kStopped)}, {fell}},
      {"two falls two balloons", {Tick(kRunning), Tick(kStopped), Tick(kRunning), Tick(kStopped)}, {fell, fell}},
      {"a start says nothing", {Tick(kStopped), Tick(kRunning), Tick(kRunning)}, {}},
      {"the panel's own stop says nothing", {Tick(kRunning), Begin(kWith), Tick(kStopped), End(), Tick(kStopped)}, {}},
      {"own restart: stopped and started inside the command",
       {Tick(kRunning), Begin(kWith), Tick(kStopped), Tick(kRunning), End(), Tick(kRunning)},
       {}},
      {"after the own stop has ended, a start and a stop from outside are told",
       {Tick(kRunning), Begin(kWith), Tick(kStopped), End(), Tick(kRunning), Tick(kStopped)},
       {fell}},
      {"own update: the script stops the service seconds later and starts it after twenty",
       {Tick(kRunning), Begin(kAgain), End(), Tick(kRunning), Wait(3), Tick(kStopped), Wait(20), Tick(kStopPending),
        Tick(kStopped), Tick(kRunning)},
       {}},
      {"after the update has settled, a crash is told",
       {Tick(kRunning), Begin(kAgain), End(), Tick(kStopped), Tick(kRunning), Tick(kRunning), Tick(kStopped)},
       {fell}},
      {"an update that never ran is quiet only until the deadline",
       {Tick(kRunning), Begin(kAgain), End(), Tick(kRunning), Wait(100), Tick(kStopped), Tick(kRunning), Wait(30),
        Tick(kRunning), Tick(kStopped)},
       {fell}},
      {"own removal: stopped, then not installed",
       {Tick(kRunning), Begin(kGone), End(), Wait(2), Tick(kStopped), Wait(2), Tick(kNotInstalled)},
       {}},
      {"a removal that never ran: going after the deadline is told",
       {Tick(kRunning), Begin(kGone), End(), Wait(125), Tick(kNotInstalled)},
       {fell}},
      {"after the removal, a reinstalled service that falls is told",
       {Tick(kRunning), Begin(kGone), End(), Tick(kStopped), Tick(kNotInstalled), Tick(kStopped), Tick(kRunning),
        Tick(kStopped)},
       {fell}},
      {"a new critical error once", {Tick(kRunning), Tick(kRunning, "сбой"), Tick(kRunning, "сбой")}, {"сбой"}},
      {"the error changes to another text", {Tick(kRunning, "сбой"), Tick(kRunning, "другой сбой")}, {"другой сбой"}},
      {"the error cleared says nothing, its return is new",
       {Tick(kRunning, "сбой"), Tick(kRunning, ""), Tick(kRunning, "сбой")},
       {"сбой"}},
      {"a critical error during the panel's own command is still told",
       {Tick(kRunning), Begin(kWith), Tick(kStopped, "сбой"), End()},
       {"сбой"}},
      {"fall and error in one refresh: both, the fall first", {Tick(kRunning), Tick(kStopped, "сбой")}, {fell, "сбой"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row plays on a new watch, so no state carries over from the row before.
    EXPECT_EQ(Play(row.steps), row.balloons);
  }
}

// The operator's own command raises no balloon whichever of its states the refreshes happen to
// see, one-step jumps to the settled state included; once it has settled, a fall is told again.
TEST(ServiceWatch, OwnCommandsAreQuietWhateverTheRefreshesSee) {
  const std::string fell = "Служба остановлена 12:34:56";
  struct Row {
    const char* command;
    ServiceWatch::Settles settles;
    std::vector<std::uint32_t> inside;  // refreshes while the command runs
    std::vector<std::uint32_t> after;   // refreshes while its script goes on
  };
  constexpr auto kWith = ServiceWatch::Settles::kWithCommand;
  constexpr auto kGone = ServiceWatch::Settles::kUninstalled;
  constexpr auto kAgain = ServiceWatch::Settles::kRunningAgain;
  // Each row mixes refreshes that catch the pending states with ones that jump straight to the
  // end; a restart that ends stopped is still quiet, because kWithCommand settles at End whatever
  // the state.
  const Row rows[] = {
      {"stop", kWith, {kStopped}, {}},
      {"stop", kWith, {kStopPending}, {kStopped}},
      {"stop", kWith, {kStopPending, kStopped}, {}},
      {"restart", kWith, {kStopped, kRunning}, {}},
      {"restart", kWith, {kRunning}, {}},
      {"restart", kWith, {kStopPending, kStartPending}, {kRunning}},
      {"restart refused to start", kWith, {kStopped, kStartPending, kStopped}, {}},
      {"removal", kGone, {kRunning}, {kNotInstalled}},
      {"removal", kGone, {kNotInstalled}, {}},
      {"removal", kGone, {kRunning}, {kRunning, kNotInstalled}},
      {"removal", kGone, {kRunning}, {kStopPending, kNotInstalled}},
      {"removal", kGone, {kRunning}, {kStopped, kNotInstalled}},
      {"removal", kGone, {kRunning}, {kRunning, kStopPending, kStopPending, kStopped, kStopped, kNotInstalled}},
      {"update", kAgain, {}, {kStopped, kRunning}},
      {"update", kAgain, {}, {kRunning, kStopPending, kStopped, kStartPending, kRunning}},
      {"update", kAgain, {}, {kStopped, kStartPending, kRunning}},
      {"update", kAgain, {}, {kStopPending, kRunning}},
  };
  for (const Row& row : rows) {
    // Every run starts running, so a fall inside the command would be told without the quiet; seen
    // records the numeric states for the trace, such as "running 3 | 1", with the bar marking End.
    std::vector<Step> steps = {Tick(kRunning), Begin(row.settles)};
    std::string seen = "running";
    for (std::uint32_t state : row.inside) {
      steps.push_back(Tick(state));
      seen += " " + std::to_string(state);
    }
    steps.push_back(End());
    seen += " |";
    for (std::uint32_t state : row.after) {
      steps.push_back(Tick(state));
      seen += " " + std::to_string(state);
    }
    SCOPED_TRACE(std::string(row.command) + ": " + seen);
    EXPECT_EQ(Play(steps), std::vector<std::string>{}) << "balloon over the own command";
    // Started from outside (or seen running still) and then fallen: the quiet is over.
    steps.push_back(Tick(kRunning));
    // One running refresh then a stop: if the command's quiet still lasted here, the fall would
    // pass untold.
    steps.push_back(Tick(kStopped));
    // Play replays the whole extended list on a new watch, so this run repeats the first one with
    // two more refreshes at its end.
    EXPECT_EQ(Play(steps), std::vector<std::string>{fell}) << "a fall after the command went untold";
  }
}

}  // namespace
}  // namespace vel
