/*
 * Talks to the service manager through one-off state and configuration queries, start and stop
 * with a wait while pending, and a repeated state query. Each function first opens a manager
 * handle and then a service handle with only the access the call needs. Any failure is mapped to
 * kStopped, nullopt or false instead of being thrown. ServiceStart and ServiceStop pass their
 * first status to WaitWhilePending and judge success by the last state it returns.
 */
#include "srv/service_control.h"

#include <optional>

#include "srv/service_wait.h"

namespace vel::srv {

std::uint32_t ServiceState(ServiceManager& scm, std::string_view name) {
  const ScmHandle manager = OpenManagerHandle(scm, service_access::kManagerConnect);
  if (!manager) return service_state::kStopped;
  const ScmHandle service = OpenServiceHandle(scm, manager, name, service_access::kQueryStatus);
  if (!service) return service_state::kStopped;
  const auto status = scm.QueryStatus(service.get());
  return status ? status->state : service_state::kStopped;
}

std::optional<ServiceConfig> ServiceConfiguration(ServiceManager& scm, std::string_view name) {
  const ScmHandle manager = OpenManagerHandle(scm, service_access::kManagerConnect);
  if (!manager) return std::nullopt;
  const ScmHandle service = OpenServiceHandle(scm, manager, name, service_access::kQueryConfig);
  if (!service) return std::nullopt;
  return scm.QueryConfig(service.get());
}

// An unquoted path with spaces is read as the system reads it only up to its ".exe".
std::string ProgramOfCommandLine(std::string_view command_line) {
  // A quoted line yields the text between the quotes, so "\"C:\\Program Files\\v.exe\" -s" gives
  // C:\Program Files\v.exe; with no closing quote, the rest of the line is taken.
  if (!command_line.empty() && command_line.front() == '"') {
    const std::string_view rest = command_line.substr(1);
    return std::string(rest.substr(0, rest.find('"')));
  }
  std::string lower(command_line);
  // Only ASCII letters are lowered, so the copy keeps every position of the original, and an index
  // found in it cuts command_line at the same place; for example C:\Srv\V.EXE /s gives
  // C:\Srv\V.EXE.
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  constexpr std::string_view kProgramEnd = ".exe";
  if (const auto end = lower.find(kProgramEnd); end != std::string::npos) {
    return std::string(command_line.substr(0, end + kProgramEnd.size()));
  }
  // A line with neither quotes nor ".exe" is returned whole.
  return std::string(command_line);
}

std::uint32_t ServiceStateQuery::State() {
  if (watch_) {
    if (const auto state = watch_->State()) return *state;
    // While the watch answers, the manager is never asked; an empty answer drops the watch for
    // good.
    watch_.reset();  // stopped, being deleted, or lost: ask
  }
  const std::uint32_t state = Ask();
  // A watch is tried only for a state that is not stopped and is not the one that last failed to
  // get a watch; a failure records that state, so the next call in that same state asks again
  // without retrying the watch.
  if (state != service_state::kStopped && state != unwatchable_state_) {
    watch_ = scm_.WatchState(name_);
    unwatchable_state_ = watch_ ? 0 : state;
  }
  return state;
}

// A refusal on the kept handle may be the handle's own (the manager started again): the question
// is put once more on a fresh one, which is then kept.
std::uint32_t ServiceStateQuery::Ask() {
  // With no kept handle, the single effective pass opens a fresh one; with a kept handle, the
  // first pass uses it and a failure leads to a second pass on a fresh handle.
  for (const bool fresh : {!manager_, true}) {
    if (fresh) manager_ = OpenManagerHandle(scm_, service_access::kManagerConnect);
    if (!manager_) return service_state::kStopped;
    const ScmHandle service = OpenServiceHandle(scm_, manager_, name_, service_access::kQueryStatus);
    if (service) {
      if (const auto status = scm_.QueryStatus(service.get())) return status->state;
    }
    // A failure on a fresh handle ends the loop, so the manager is opened at most once per call.
    if (fresh) break;
  }
  return service_state::kStopped;
}

bool ServiceStart(ServiceManager& scm, std::string_view name) {
  // Starting from kStopped means a refused Start, or a status that cannot be queried, returns
  // false.
  std::uint32_t last_seen = service_state::kStopped;
  const ScmHandle manager = OpenManagerHandle(scm, service_access::kManagerConnect);
  if (!manager) return false;
  const ScmHandle service =
      OpenServiceHandle(scm, manager, name, service_access::kStart | service_access::kQueryStatus);
  if (!service) return false;
  if (scm.Start(service.get())) {
    if (const auto status = scm.QueryStatus(service.get())) {
      last_seen = WaitWhilePending(scm, service.get(), *status, service_state::kRunning).state;
    }
  }
  return last_seen == service_state::kRunning;
}

bool ServiceStop(ServiceManager& scm, std::string_view name) {
  // Left empty when the refused control brings no status; a refusal that does report stopped still
  // counts as success.
  std::optional<std::uint32_t> last_seen;
  const ScmHandle manager = OpenManagerHandle(scm, service_access::kManagerConnect);
  if (!manager) return false;
  const ScmHandle service = OpenServiceHandle(scm, manager, name, service_access::kStop | service_access::kQueryStatus);
  if (!service) return false;
  const ControlReply reply = scm.Control(service.get(), service_control::kStop);
  if (reply.status) last_seen = reply.status->state;
  if (reply.accepted) {
    if (const auto status = scm.QueryStatus(service.get())) {
      // kRunning is waited out like a pending state, because a stopped service may keep reporting
      // running for a while.
      last_seen = WaitWhilePending(scm, service.get(), *status, service_state::kStopped, service_state::kRunning).state;
    }
  }
  return last_seen == service_state::kStopped;
}

}  // namespace vel::srv
