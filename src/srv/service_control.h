#pragma once
// Query, start and stop of a service on the local machine. Every refusal of the manager turns
// into the result; nothing is thrown. Handles live only for the call.
#include <cstdint>
#include <string_view>

#include "platform/service_manager.h"

namespace vel::srv {

// The manager's current state (service_state::k...), or kStopped when the manager, the
// service or its status cannot be reached.
std::uint32_t ServiceState(ServiceManager& scm, std::string_view name);

// Starts the service and waits while it is pending; true when it was last seen running.
bool ServiceStart(ServiceManager& scm, std::string_view name);

// Sends the stop control and waits while it is pending; true when it was last seen stopped
// (also when the manager refused because it already was).
bool ServiceStop(ServiceManager& scm, std::string_view name);

}  // namespace vel::srv
