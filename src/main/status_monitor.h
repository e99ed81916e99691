#pragma once
// Once a second: copies what the booking service writes into the settings key onto the status
// page, works out the service's state for the status bar and the tray picture, and shows a
// one-off message the service left for the operator.
#include <functional>

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/widgets.h"
#include "settings/settings_key.h"

namespace vel {

namespace service_state {
inline constexpr int kNotInstalled = 100;
inline constexpr int kRunning = 4;  // the service control manager's running state
}  // namespace service_state

// The tray pictures by service state.
namespace tray_image {
inline constexpr int kNotInstalled = 0;
inline constexpr int kRunning = 1;
inline constexpr int kStopped = 2;
}  // namespace tray_image

inline constexpr const char* kOneOffMessageCaption = "ВАЖНО! Сообщение от vel_client (запись онлайн)";

struct StatusSources {
  Registry& registry;                          // for the service's registration key
  Dialogs& dialogs;                            // for the one-off message
  std::function<int()> query_service_state;    // the manager's state, 1 when it cannot be asked
  std::function<void(int)> show_tray_image;    // picture index of the tray icon
};

class StatusMonitor {
 public:
  StatusMonitor(SettingsKey& settings, FormWidgets& widgets, StatusSources sources)
      : settings_(settings), widgets_(widgets), sources_(std::move(sources)) {}

  void Refresh();
  int ServiceState();

 private:
  void CopyStatusRows();
  void ApplyServiceState(int state);
  void ShowOneOffMessage();

  SettingsKey& settings_;
  FormWidgets& widgets_;
  StatusSources sources_;
};

}  // namespace vel
