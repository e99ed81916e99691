#pragma once
// Query, start and stop of a service on the local machine. Every refusal of the manager turns
// into the result; nothing is thrown. Handles live only for the call, but for the manager's
// handle of a query asked again and again.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/service_manager.h"

namespace vel::srv {

// The manager's current state (service_state::k...), or kStopped when the manager, the
// service or its status cannot be reached.
std::uint32_t ServiceState(ServiceManager& scm, std::string_view name);

// The same answer as ServiceState, asked once a second: the manager's handle is kept between
// the questions, one round trip to the manager fewer. The service's handle is not: a handle kept
// to a service that is deleted keeps it registered, marked for deletion, and a service of the
// same name cannot be created again until it is closed (the system has no notice of a pending
// deletion under Wine). Any refusal on the kept handle is asked again on a fresh one: the answer
// is a one-off query's.
class ServiceStateQuery {
 public:
  ServiceStateQuery(ServiceManager& scm, std::string_view name) : scm_(scm), name_(name) {}
  std::uint32_t State();

 private:
  ServiceManager& scm_;
  std::string name_;
  ScmHandle manager_;
};

// Starts the service and waits while it is pending; true when it was last seen running.
bool ServiceStart(ServiceManager& scm, std::string_view name);

// Sends the stop control and waits while it is pending; true when it was last seen stopped
// (also when the manager refused because it already was).
bool ServiceStop(ServiceManager& scm, std::string_view name);

}  // namespace vel::srv
