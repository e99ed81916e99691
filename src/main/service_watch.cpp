#include "main/service_watch.h"

#include <ctime>

#include "main/status_monitor.h"

namespace vel {

void ServiceWatch::OwnCommand() { own_command_at_ = clock_(); }

// Quiet from the command on until the state has held for the settle time after it.
bool ServiceWatch::Quiet(std::chrono::steady_clock::time_point now) const {
  if (!own_command_at_) return false;
  const auto since = state_since_ > *own_command_at_ ? state_since_ : *own_command_at_;
  return now - since < kSettleTime;
}

std::vector<std::string> ServiceWatch::Observe(std::uint32_t state, const std::string& critical_error) {
  const auto now = clock_();
  std::vector<std::string> balloons;
  if (!state_) {
    state_ = state;
    state_since_ = now;
    critical_error_ = critical_error;
    return balloons;
  }
  if (own_command_at_ && !Quiet(now)) own_command_at_.reset();
  if (state != *state_) {
    if (*state_ == service_state::kRunning && !own_command_at_) {
      balloons.push_back(std::string(kServiceFellText) + " " + time_of_day_());
    }
    state_ = state;
    state_since_ = now;
  }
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
