#include "main/status_monitor.h"

#include <string>

#include "main/layout.h"
#include "platform/failure.h"
#include "service/contract.h"
#include "settings/value_names.h"
#include "srv/service_control.h"

namespace vel {

void StatusMonitor::Refresh() {
  ReadKeyIfChanged();
  CopyStatusRows();
  StatusBar& status = widgets_.Status();
  if (status.PanelText(status_panel::kServiceVersion) != values_.version.Text()) {
    status.SetPanelText(status_panel::kServiceVersion, values_.version.Text());
  }
  const std::uint32_t state = ServiceState();
  ApplyServiceState(state);
  if (sources_.observe) sources_.observe(state, values_.critical_error.Text());
  ShowOneOffMessage();
}

void StatusMonitor::RefreshAfterServiceCommand() {
  service_query_.Forget();
  Refresh();
}

const std::string& StatusMonitor::KeyValue::Text() const {
  if (failure) std::rethrow_exception(failure);
  return text;
}

StatusMonitor::KeyValue StatusMonitor::ReadValue(const char* name) {
  try {
    return {settings_.Read(name), nullptr};
  } catch (const Failure&) {
    values_read_ = false;
    return {{}, std::current_exception()};
  }
}

void StatusMonitor::ReadKeyIfChanged() {
  const bool changed = settings_.ChangedSinceLastAsked();
  if (values_read_ && !changed) return;
  values_read_ = true;
  const auto& rows = MainFormLayout().grid_rows;
  values_.rows.resize(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].value_name != nullptr) values_.rows[i] = ReadValue(rows[i].value_name);
  }
  values_.version = ReadValue(settings::value::kVersion);
  values_.critical_error = ReadValue(settings::value::kCriticalError);
  values_.one_off_message = ReadValue(settings::value::kOneOffMessage);
}

// Rows are written by their number, which the grid keeps with a row the operator drags
// elsewhere: each value stays with its row's name. A cell that already shows its value is left
// alone.
void StatusMonitor::CopyStatusRows() {
  const auto& rows = MainFormLayout().grid_rows;
  ValueGrid& grid = widgets_.Grid();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].value_name == nullptr) continue;
    const int row = static_cast<int>(i) + 1;
    const std::string& text = values_.rows[i].Text();
    if (grid.Cell(1, row) != text) grid.SetCell(1, row, text);
  }
}

// A registration without a display name counts as not installed, whatever the manager says.
// The registration key is only read: an operator without administrator rights must still see
// an installed service as installed.
std::uint32_t StatusMonitor::ServiceState() {
  if (RegisteredDisplayName().empty()) return service_state::kNotInstalled;
  return service_query_.State();
}

// The key stays open between ticks, so that a tick reads one value. A key deleted since (the
// service removed, or removed and registered again) fails every read on the old handle: the
// key is opened anew before a missing name is believed.
std::string StatusMonitor::RegisteredDisplayName() {
  if (registration_) {
    std::string name = ReadStringValue(*registration_, contract::kDisplayNameValue);
    if (!name.empty()) return name;
  }
  registration_ = sources_.registry
                      .OpenLocalMachine(contract::kRegistrationKeyPath, RegistryAccess::kRead,
                                        /*create_if_missing=*/false)
                      .key;
  if (!registration_) return {};
  return ReadStringValue(*registration_, contract::kDisplayNameValue);
}

namespace {

struct StateLook {
  const char* text;
  int image;
};

StateLook LookOf(std::uint32_t state) {
  return state == service_state::kNotInstalled ? StateLook{"Не установлен", tray_image::kNotInstalled}
         : state == service_state::kRunning    ? StateLook{"Работает", tray_image::kRunning}
                                               : StateLook{"Остановлен", tray_image::kStopped};
}

}  // namespace

const char* ServiceStateText(std::uint32_t state) { return LookOf(state).text; }

void StatusMonitor::ApplyServiceState(std::uint32_t state) {
  const StateLook look = LookOf(state);
  StatusBar& status = widgets_.Status();
  if (status.PanelText(status_panel::kServiceState) != look.text)
    status.SetPanelText(status_panel::kServiceState, look.text);
  if (sources_.show_tray_image) sources_.show_tray_image(look.image);
}

// The value is read again right before the box and that text is shown: the one the tick holds
// may be from an earlier tick. It is emptied before the box comes up: the timer goes on behind the
// modal box and must not show the same message again. On a key opened only for reading it cannot
// be emptied: the message and the failure come once, not at every tick, or the panel could not be
// used.
void StatusMonitor::ShowOneOffMessage() {
  if (values_.one_off_message.Text().empty()) {
    uncleared_message_.reset();
    return;
  }
  const std::string message = settings_.Read(settings::value::kOneOffMessage);
  if (message.empty()) {  // emptied by the service meanwhile: nothing to show
    values_.one_off_message = {};
    uncleared_message_.reset();
    return;
  }
  if (message == uncleared_message_) return;
  try {
    settings_.Write(settings::value::kOneOffMessage, "");
    values_.one_off_message = {};  // what the key now holds (and the write makes it read again)
  } catch (const Failure&) {
    uncleared_message_ = message;
    sources_.dialogs.Message(message, kOneOffMessageCaption);
    throw;
  }
  uncleared_message_.reset();
  sources_.dialogs.Message(message, kOneOffMessageCaption);
}

}  // namespace vel
