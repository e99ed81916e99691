#pragma once
// Query, start and stop of a service on the local machine. Every refusal of the manager turns
// into the result; nothing is thrown. Handles live only for the call, but for those of a query
// asked again and again.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/service_manager.h"

namespace vel::srv {

// The manager's current state (service_state::k...), or kStopped when the manager, the
// service or its status cannot be reached.
std::uint32_t ServiceState(ServiceManager& scm, std::string_view name);

// The same answer as ServiceState, asked once a second at the cost of what changed. A service
// that is not stopped is watched: the system tells of its changes, and while the watch lasts no
// question goes to the manager. A stopped service is asked about each time: a handle kept to it
// would keep it from being deleted (and installed again), and Wine tells no watch of a pending
// deletion. The manager's handle is kept between the questions; the service's is not. Any
// refusal on the kept handle is asked again on a fresh one: the answer is a one-off query's.
class ServiceStateQuery {
 public:
  ServiceStateQuery(ServiceManager& scm, std::string_view name) : scm_(scm), name_(name) {}
  std::uint32_t State();
  // The next State() asks the manager, not the watch: after a command that moved the service, a
  // change the watch was never told of (seen under Wine while a stop is pending) does not stay
  // on screen.
  void Forget() {
    watch_.reset();
    unwatchable_state_ = 0;
  }

 private:
  std::uint32_t Ask();

  ServiceManager& scm_;
  std::string name_;
  ScmHandle manager_;
  std::unique_ptr<ServiceStateWatch> watch_;
  // The state at which the manager last would not watch: not tried again until it changes.
  std::uint32_t unwatchable_state_ = 0;
};

// The service's start type and program as the manager has them; nullopt when the manager, the
// service or its configuration cannot be reached.
std::optional<ServiceConfig> ServiceConfiguration(ServiceManager& scm, std::string_view name);

// The program file of a service's command line: the quoted part, or what runs up to ".exe".
std::string ProgramOfCommandLine(std::string_view command_line);

// Starts the service and waits while it is pending; true when it was last seen running.
bool ServiceStart(ServiceManager& scm, std::string_view name);

// Sends the stop control and waits while it is pending; true when it was last seen stopped
// (also when the manager refused because it already was).
bool ServiceStop(ServiceManager& scm, std::string_view name);

}  // namespace vel::srv
