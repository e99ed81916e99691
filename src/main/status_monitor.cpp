#include "main/status_monitor.h"

#include <string>

#include "main/layout.h"
#include "platform/failure.h"
#include "service/contract.h"
#include "settings/value_names.h"
#include "srv/service_control.h"

namespace vel {

void StatusMonitor::Refresh() {
  CopyStatusRows();
  widgets_.Status().SetPanelText(status_panel::kServiceVersion, settings_.Read(settings::value::kVersion));
  const std::uint32_t state = ServiceState();
  ApplyServiceState(state);
  if (sources_.observe) sources_.observe(state, settings_.Read(settings::value::kCriticalError));
  ShowOneOffMessage();
}

// Rows are written by their number: a row the operator dragged elsewhere still gets the value
// that belongs to its position.
void StatusMonitor::CopyStatusRows() {
  const auto& rows = MainFormLayout().grid_rows;
  ValueGrid& grid = widgets_.Grid();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].value_name == nullptr) continue;
    grid.SetCell(1, static_cast<int>(i) + 1, settings_.Read(rows[i].value_name));
  }
}

// A registration without a display name counts as not installed, whatever the manager says.
// The registration key is only read: an operator without administrator rights must still see
// an installed service as installed.
std::uint32_t StatusMonitor::ServiceState() {
  std::string display_name;
  if (auto key = sources_.registry
                     .OpenLocalMachine(contract::kRegistrationKeyPath, RegistryAccess::kRead,
                                       /*create_if_missing=*/false)
                     .key) {
    display_name = ReadStringValue(*key, contract::kDisplayNameValue);
  }
  if (display_name.empty()) return service_state::kNotInstalled;
  return srv::ServiceState(sources_.services, contract::kServiceName);
}

void StatusMonitor::ApplyServiceState(std::uint32_t state) {
  struct Look {
    const char* text;
    int image;
  };
  const Look look = state == service_state::kNotInstalled ? Look{"Не установлен", tray_image::kNotInstalled}
                    : state == service_state::kRunning    ? Look{"Работает", tray_image::kRunning}
                                                          : Look{"Остановлен", tray_image::kStopped};
  widgets_.Status().SetPanelText(status_panel::kServiceState, look.text);
  if (sources_.show_tray_image) sources_.show_tray_image(look.image);
}

// The value is emptied before the box comes up: the timer goes on behind the modal box and must
// not show the same message again. On a key opened only for reading it cannot be emptied: the
// message and the failure come once, not at every tick, or the panel could not be used.
void StatusMonitor::ShowOneOffMessage() {
  if (settings_.Read(settings::value::kOneOffMessage).empty()) {
    uncleared_message_.reset();
    return;
  }
  const std::string message = settings_.Read(settings::value::kOneOffMessage);
  if (message == uncleared_message_) return;
  try {
    settings_.Write(settings::value::kOneOffMessage, "");
  } catch (const Failure&) {
    uncleared_message_ = message;
    sources_.dialogs.Message(message, kOneOffMessageCaption);
    throw;
  }
  uncleared_message_.reset();
  sources_.dialogs.Message(message, kOneOffMessageCaption);
}

}  // namespace vel
