#pragma once
// The main window as designed: its controls, menu, status bar and status grid rows.
#include "platform/form_layout.h"

namespace vel {

inline constexpr int kPanelVersion = 13;
inline constexpr const char* kApplicationTitle = "Запись на прием";

namespace page {
inline constexpr int kStatus = 0;
inline constexpr int kAuthorization = 1;
inline constexpr int kProxyVpn = 2;
inline constexpr int kDatabase = 3;
inline constexpr int kLog = 4;
}  // namespace page

namespace status_panel {
inline constexpr int kServiceState = 1;
inline constexpr int kServiceVersion = 3;
}  // namespace status_panel

const FormLayout& MainFormLayout();

}  // namespace vel
