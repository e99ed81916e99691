#include "main/service_watch.h"

#include <ctime>

#include "main/status_monitor.h"

namespace vel {

ServiceWatch::OwnCommand::OwnCommand(ServiceWatch& watch, Settles settles) : watch_(watch) {
  watch_.quiet_ = Quiet{settles, watch_.clock_()};
}

// Stop and restart have waited for the service: what the state is now is the operator's doing.
ServiceWatch::OwnCommand::~OwnCommand() {
  if (watch_.quiet_ && watch_.quiet_->settles == Settles::kWithCommand) watch_.quiet_.reset();
}

bool ServiceWatch::Settled(std::uint32_t state) {
  if (state != service_state::kRunning) quiet_->left_running = true;
  switch (quiet_->settles) {
    case Settles::kWithCommand:
      return false;
    case Settles::kUninstalled:
      return state == service_state::kNotInstalled;
    case Settles::kRunningAgain:
      return quiet_->left_running && state == service_state::kRunning;
  }
  return true;
}

std::vector<std::string> ServiceWatch::Observe(std::uint32_t state, const std::string& critical_error) {
  std::vector<std::string> balloons;
  if (!state_) {
    state_ = state;
    critical_error_ = critical_error;
    return balloons;
  }
  // A quiet past its deadline no longer covers this change; one that settles with it still does:
  // the removal may go from running to not installed between two refreshes.
  if (quiet_ && clock_() - quiet_->since >= kSettleDeadline) quiet_.reset();
  if (state != *state_) {
    if (*state_ == service_state::kRunning && !quiet_) {
      balloons.push_back(std::string(kServiceFellText) + " " + time_of_day_());
    }
    state_ = state;
  }
  if (quiet_ && Settled(state)) quiet_.reset();
  if (critical_error != critical_error_) {
    if (!critical_error.empty()) balloons.push_back(critical_error);
    critical_error_ = critical_error;
  }
  return balloons;
}

std::string LocalTimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[16] = {};
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace vel
