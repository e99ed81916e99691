#pragma once
// Tells the operator, through the tray icon's balloon, when the booking service falls without a
// command of the panel's own, and when it reports a new critical error. Fed by the status
// monitor at every refresh; each change is told once, and what is found at start-up not at all.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vel {

inline constexpr const char* kBalloonTitle = "Запись на прием";
inline constexpr const char* kServiceFellText = "Служба остановлена";

class ServiceWatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The time of day shown after the stop text, as "HH:MM:SS".
  using TimeOfDay = std::function<std::string()>;

  // Scripts launched by the panel stop and start the service seconds later (the update waits
  // twenty seconds between): the watch stays quiet until the state has held this long.
  static constexpr std::chrono::seconds kSettleTime{30};

  ServiceWatch(Clock clock, TimeOfDay time_of_day) : clock_(std::move(clock)), time_of_day_(std::move(time_of_day)) {}

  // A command of the operator's own that stops the service (stop, restart, removal, update).
  void OwnCommand();
  // The state and critical error of one refresh; the balloon texts to show, in order.
  std::vector<std::string> Observe(std::uint32_t state, const std::string& critical_error);

 private:
  bool Quiet(std::chrono::steady_clock::time_point now) const;

  Clock clock_;
  TimeOfDay time_of_day_;
  std::optional<std::uint32_t> state_;  // none before the first refresh
  std::string critical_error_;
  std::chrono::steady_clock::time_point state_since_{};
  std::optional<std::chrono::steady_clock::time_point> own_command_at_;
};

// The local time of day for the stop balloon.
std::string LocalTimeOfDay();

}  // namespace vel
