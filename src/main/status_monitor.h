#pragma once
// Once a second: copies what the booking service writes into the settings key onto the status
// page, works out the service's state for the status bar and the tray picture, and shows a
// one-off message the service left for the operator. The key's values are read again only when
// the system says the key changed; the window gets what a full read would give it.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/widgets.h"
#include "service/contract.h"
#include "settings/settings_key.h"
#include "srv/service_control.h"

namespace vel {

namespace service_state {
// The panel's own state beside the manager's numbers: no registration with a display name.
inline constexpr std::uint32_t kNotInstalled = 100;
}  // namespace service_state

// The tray pictures by service state.
namespace tray_image {
inline constexpr int kNotInstalled = 0;
inline constexpr int kRunning = 1;
inline constexpr int kStopped = 2;
}  // namespace tray_image

// Status bar panel 1's text for a service state.
const char* ServiceStateText(std::uint32_t state);

inline constexpr const char* kOneOffMessageCaption = "ВАЖНО! Сообщение от vel_client (запись онлайн)";

struct StatusSources {
  Registry& registry;                        // for the service's registration key
  ServiceManager& services;                  // for the service's state
  Dialogs& dialogs;                          // for the one-off message
  std::function<void(int)> show_tray_image;  // picture index of the tray icon
  // The state and critical error of each refresh, for the balloons.
  std::function<void(std::uint32_t state, const std::string& critical_error)> observe{};
};

class StatusMonitor {
 public:
  StatusMonitor(SettingsKey& settings, FormWidgets& widgets, StatusSources sources)
      : settings_(settings), widgets_(widgets), sources_(std::move(sources)) {}

  void Refresh();
  // The refresh after the panel's own command on the service: its state is asked afresh.
  void RefreshAfterServiceCommand();
  std::uint32_t ServiceState();

 private:
  // A value as read, or the failure its read gave; the failure is raised where a full refresh
  // would have read the value.
  struct KeyValue {
    std::string text;
    std::exception_ptr failure;
    const std::string& Text() const;
  };
  // The key's values the refresh shows, read once per change of the key.
  struct KeyValues {
    std::vector<KeyValue> rows;  // by grid row, empty for a row without a value
    KeyValue version;
    KeyValue critical_error;
    KeyValue one_off_message;
  };
  KeyValue ReadValue(const char* name);
  void ReadKeyIfChanged();
  void CopyStatusRows();
  std::string RegisteredDisplayName();
  void ApplyServiceState(std::uint32_t state);
  void ShowOneOffMessage();

  SettingsKey& settings_;
  FormWidgets& widgets_;
  StatusSources sources_;
  std::unique_ptr<RegistryKey> registration_;  // the service's registration key, kept open
  srv::ServiceStateQuery service_query_{sources_.services, contract::kServiceName};
  // A message shown while the key refused to let it be emptied.
  std::optional<std::string> uncleared_message_;
  KeyValues values_;
  bool values_read_ = false;  // a read that failed is done again at the next tick
};

}  // namespace vel
