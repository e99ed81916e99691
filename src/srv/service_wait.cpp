/*
 * Polls a service's status until it reaches the target, leaves the pending states, stops making
 * progress, or runs past kPendingBound measured on the manager's monotonic clock.
 */
#include "srv/service_wait.h"

#include <algorithm>

namespace vel::srv {
namespace {

bool IsPending(std::uint32_t state) {
  return state == service_state::kStartPending || state == service_state::kStopPending ||
         state == service_state::kContinuePending || state == service_state::kPausePending;
}

}  // namespace

ServiceStatus WaitWhilePending(ServiceManager& scm, ScmRawHandle service, ServiceStatus last, std::uint32_t target,
                               std::optional<std::uint32_t> leaving) {
  using std::chrono::milliseconds;
  const milliseconds deadline = scm.MonotonicNow() + kPendingBound;
  // A status already at the target, or settled in a state that is neither pending nor `leaving`,
  // returns at once without any sleep.
  while (last.state != target && (IsPending(last.state) || last.state == leaving)) {
    const milliseconds now = scm.MonotonicNow();
    if (now >= deadline) break;
    const std::uint32_t remembered = last.check_point;
    // The pause is the wait hint raised to at least 100 ms and capped at the time left; a hint of
    // 0 sleeps 100 ms, and a hint of 5000 with 2000 ms left sleeps 2000.
    const milliseconds pause = std::min(std::max(milliseconds(last.wait_hint_ms), kMinPollInterval), deadline - now);
    scm.SleepMs(static_cast<std::uint32_t>(pause.count()));
    const auto next = scm.QueryStatus(service);
    if (!next) break;
    last = *next;
    // The check point is compared with the one remembered before the sleep, so a service whose
    // check point drops between two polls ends the wait.
    if (last.check_point < remembered) break;
  }
  return last;
}

}  // namespace vel::srv
