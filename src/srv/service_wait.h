#pragma once
// The wait after a start or stop request: poll while the service reports progress.
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/service_manager.h"

namespace vel::srv {

// A service pending longer than this is given up on; the window answers meanwhile (the
// manager's sleep is the panel's one wait).
inline constexpr std::chrono::milliseconds kPendingBound{120'000};
// A zero (or tiny) wait hint must not turn the wait into a busy loop.
inline constexpr std::chrono::milliseconds kMinPollInterval{100};

// Polls from `last` until the service reaches `target`; returns the last status seen. Ends
// early when a query fails, when the check point goes down, when the service settles in a
// state that is not pending (it will not reach `target` by itself), or at kPendingBound.
// `leaving`, when given, is waited out like a pending state: a service that accepted a stop
// may go on reporting "running" while its worker finishes the exchange under way.
ServiceStatus WaitWhilePending(ServiceManager& scm, ScmRawHandle service, ServiceStatus last, std::uint32_t target,
                               std::optional<std::uint32_t> leaving = std::nullopt);

}  // namespace vel::srv
