// One status tick (the one-second refresh, as the timer's message runs it) of the panel put together by the program's
// own wiring, over Wine's real registry and service control manager, with the stand-in booking service installed and
// running and watched, as the panel watches a service that is not stopped.
//
//   bench_status_tick.exe [ROUNDS]                  the tick's time, one RESULT line
//   bench_status_tick.exe --system-share SECONDS    two phases for a harness that reads the CPU of the processes the
//                                                   tick shares (wineserver, services.exe) from outside
//
// The second mode: the idle panel's ticks cost the shared processes far less than their own idle noise, so their share
// is measured where ticks dominate. Phase A writes the settings key's `query_time` N times, as the service does after
// each exchange with its server; phase B writes it and ticks N times, each tick finding the key changed, as at a
// clinic. B runs first, for SECONDS or longer when the machine is busy, and A waits out the same length, so that the
// others' noise falls equally on both; (B - A) / N is what one tick after a change costs each shared process. Each
// phase is announced on stdout ("phase B") and ended with its count ("phase B done N"); after each line the program
// waits for a line on stdin (or its end), so that the harness reads the CPU while this program is still.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/win32/panel.h"
#include "measure.h"
#include "platform/win32/form_window.h"
#include "platform/win32/handles.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"
#include "service/contract.h"
#include "srv/service_control.h"
#include "standin_driver.h"
#include "status_values.h"

namespace {

using namespace vel::bench;

constexpr double kRoundSeconds = 1.0;
constexpr double kBudgetMs = 1.0;
constexpr int kStatePanel = 1;

double ThreadCpuSeconds() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  const auto value = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return value(kernel) + value(user);
}

// Tells the harness where the program is and waits until it has read what it needs.
void Announce(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
  char answer[64];
  (void)std::fgets(answer, sizeof answer, stdin);  // without a harness stdin ends: no wait
}

// Runs `once` `count` times, then waits until `seconds` have passed; answers the phase's length.
double Phase(const char* name, long long count, double seconds, const std::function<void()>& once) {
  Announce(name);
  const auto start = Clock::now();
  for (long long i = 0; i < count; ++i) once();
  std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds));
  const double length = std::chrono::duration<double>(Clock::now() - start).count();
  char done[64];
  std::snprintf(done, sizeof done, "%s done %lld", name, count);
  Announce(done);
  return length;
}

void SystemShare(vel::TForm1& form, double seconds) {
  const auto write_and_tick = [&] {
    vel::standin::WriteQueryTime();
    form.Dispatch("Timer1");
  };
  // As many ticks as fit in 80% of a phase at the quickest pace of four half seconds, so that phase B usually ends
  // by waiting: the first seconds after the set-up are slow (Wine's own programs still starting), and more ticks
  // dilute the wineserver's bursts (saving the registry) that fall into one phase only.
  double rate = 0;
  for (int slice = 0; slice < 4; ++slice) {
    rate = std::max(rate, RatePerSecond(0.5, [&] {
                      write_and_tick();
                      return 1.0;
                    }));
  }
  const long long count = std::max(1LL, static_cast<long long>(rate * seconds * 0.8));
  const double ticking = Phase("phase B", count, seconds, write_and_tick);
  Phase("phase A", count, ticking, [] { vel::standin::WriteQueryTime(); });
  std::fprintf(stderr, "%lld times in phases of %.1f s%s\n", count, ticking,
               ticking > seconds * 1.05 ? " (longer than asked: the machine was busy)" : "");
}

// A box would have stopped the rounds: the run fails.
bool NoBoxShown(const vel::fakes::FakeDialogs& dialogs) {
  if (dialogs.shown.empty()) return true;
  std::fprintf(stderr, "a tick showed a box: '%s'\n", dialogs.shown.front().text.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vel;
  const bool system_share = argc > 2 && std::strcmp(argv[1], "--system-share") == 0;
  const double share_seconds = system_share ? std::atof(argv[2]) : 0;
  const int rounds = !system_share && argc > 1 ? std::atoi(argv[1]) : 7;
  try {
    standin::InstalledStandIn standin;
    if (!standin.installed()) {
      std::fprintf(stderr, "the stand-in service did not install\n");
      return 1;
    }
    win32::Win32Registry registry;
    win32::FormWindow window(MainFormLayout());
    fakes::FakeDialogs dialogs;  // a box would stop the rounds; any box fails the run
    const auto services = win32::NewSystemServiceManager();
    win32::ShellLauncher launcher;
    Panel panel(window, FormEnvironment{registry, dialogs, window, *services, launcher, "C:\\vel_client.exe"});
    if (!srv::ServiceStart(*services, contract::kServiceName)) {
      std::fprintf(stderr, "the stand-in service did not start\n");
      return 1;
    }
    panel.form.Dispatch("Timer1");
    const std::string state = window.Status().PanelText(kStatePanel);
    if (state != "Работает") {
      std::fprintf(stderr, "the tick does not see the service running: '%s'\n", state.c_str());
      return 1;
    }
    if (system_share) {
      SystemShare(panel.form, share_seconds);
      srv::ServiceStop(*services, contract::kServiceName);
      return NoBoxShown(dialogs) ? 0 : 1;
    }

    // The floor: the least a tick asks of the system to learn that nothing changed, one look at
    // an event without waiting (the settings key's notification is such an event).
    const win32::UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Series wall_ms, cpu_ms, query_ms, floor_ms, idle;
    idle.values.push_back(kBudgetMs);
    for (int round = 0; round < rounds; ++round) {
      long long ticks = 0;
      const double cpu_before = ThreadCpuSeconds();
      const double rate = RatePerSecond(kRoundSeconds, [&] {
        panel.form.Dispatch("Timer1");
        ++ticks;
        return 1.0;
      });
      wall_ms.values.push_back(1000.0 / rate);
      cpu_ms.values.push_back((ThreadCpuSeconds() - cpu_before) * 1000.0 / static_cast<double>(ticks));
      // What asking the manager instead of watching would cost a tick (its own round, as long).
      const double query_rate = RatePerSecond(kRoundSeconds, [&] {
        srv::ServiceState(*services, contract::kServiceName);
        return 1.0;
      });
      query_ms.values.push_back(1000.0 / query_rate);
      const double floor_rate = RatePerSecond(kRoundSeconds, [&] {
        WaitForSingleObject(event.get(), 0);
        return 1.0;
      });
      floor_ms.values.push_back(1000.0 / floor_rate);
      std::fprintf(stderr,
                   "round %d: %lld ticks, %.3f ms each, thread CPU %.3f ms each; a one-off manager query %.3f ms, "
                   "one look at an event %.3f ms\n",
                   round + 1, ticks, wall_ms.values.back(), cpu_ms.values.back(), query_ms.values.back(),
                   floor_ms.values.back());
    }
    srv::ServiceStop(*services, contract::kServiceName);
    if (!NoBoxShown(dialogs)) return 1;
    char note[512];
    std::snprintf(note, sizeof note,
                  "thread CPU %.3f ms per tick; a one-off service manager query %.3f ms (what the watch saves); floor "
                  "(one look at an event without waiting) %.3f ms, the tick %.2f times the floor (medians)",
                  cpu_ms.Median(), query_ms.Median(), floor_ms.Median(), wall_ms.Median() / floor_ms.Median());
    PrintResult("status tick (Wine, in-process)", "ms", wall_ms, "budget", idle, wall_ms.Median() / kBudgetMs, "< 1 ms",
                wall_ms.Median() < kBudgetMs, note);
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "status tick: %s\n", failure.what());
    return 1;
  }
}
