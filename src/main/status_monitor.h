#pragma once
// Copies what the booking service writes into the settings key onto the status page.
#include "platform/widgets.h"
#include "settings/settings_key.h"

namespace vel {

class StatusMonitor {
 public:
  StatusMonitor(SettingsKey& settings, FormWidgets& widgets) : settings_(settings), widgets_(widgets) {}

  void Refresh();

 private:
  void CopyStatusRows();

  SettingsKey& settings_;
  FormWidgets& widgets_;
};

}  // namespace vel
