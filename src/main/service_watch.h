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

inline constexpr const char* kServiceFellText = "Служба остановлена";

class ServiceWatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The time of day shown after the stop text, as "HH:MM:SS".
  using TimeOfDay = std::function<std::string()>;

  // When the state has settled after a command of the operator's own that stops the service.
  enum class Settles {
    kWithCommand,   // stop and restart wait for the service themselves
    kUninstalled,   // the removal script ends with the service gone
    kRunningAgain,  // the update script stops the service, swaps the program and starts it
  };
  // A script that failed or never ran does not keep the watch quiet for longer than this.
  static constexpr std::chrono::seconds kSettleDeadline{120};

  ServiceWatch(Clock clock, TimeOfDay time_of_day) : clock_(std::move(clock)), time_of_day_(std::move(time_of_day)) {}

  // Quiet for state changes from the start of an own command until the state has settled.
  class OwnCommand {
   public:
    OwnCommand(ServiceWatch& watch, Settles settles);
    ~OwnCommand();
    OwnCommand(const OwnCommand&) = delete;
    OwnCommand& operator=(const OwnCommand&) = delete;

   private:
    ServiceWatch& watch_;
  };

  // The state and critical error of one refresh; the balloon texts to show, in order.
  std::vector<std::string> Observe(std::uint32_t state, const std::string& critical_error);

 private:
  struct Quiet {
    Settles settles;
    std::chrono::steady_clock::time_point since;
    bool left_running = false;
  };
  bool Settled(std::uint32_t state);

  Clock clock_;
  TimeOfDay time_of_day_;
  std::optional<std::uint32_t> state_;  // none before the first refresh
  std::string critical_error_;
  std::optional<Quiet> quiet_;
};

// The local time of day for the stop balloon.
std::string LocalTimeOfDay();

}  // namespace vel
