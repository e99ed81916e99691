#pragma once
// The main window as designed: its controls, menu, status bar and status grid rows.
#include <string_view>

#include "platform/form_layout.h"

namespace vel {

inline constexpr int kPanelVersion = 13;

// The designer names of the components that the commands and their pages refer to, spelled once,
// so that a misspelt name does not compile instead of making a dead button.
namespace component {
inline constexpr const char* kBitBtn1 = "BitBtn1";
inline constexpr const char* kBitBtn2 = "BitBtn2";
inline constexpr const char* kBitBtn7 = "BitBtn7";
inline constexpr const char* kBitBtn9 = "BitBtn9";
inline constexpr const char* kEdit1 = "Edit1";
inline constexpr const char* kEdit2 = "Edit2";
inline constexpr const char* kEdit3 = "Edit3";
inline constexpr const char* kEdit10 = "Edit10";
inline constexpr const char* kEdit12 = "Edit12";
inline constexpr const char* kEdit13 = "Edit13";
inline constexpr const char* kEdit14 = "Edit14";
inline constexpr const char* kEdit15 = "Edit15";
inline constexpr const char* kN4 = "N4";
inline constexpr const char* kN5 = "N5";
inline constexpr const char* kN6 = "N6";
inline constexpr const char* kN8 = "N8";
inline constexpr const char* kN10 = "N10";
inline constexpr const char* kN11 = "N11";
inline constexpr const char* kN12 = "N12";
inline constexpr const char* kN13 = "N13";
inline constexpr const char* kN14 = "N14";
inline constexpr const char* kN15 = "N15";
inline constexpr const char* kN16 = "N16";
inline constexpr const char* kN17 = "N17";
inline constexpr const char* kN18 = "N18";
inline constexpr const char* kN19 = "N19";
inline constexpr const char* kN20 = "N20";
inline constexpr const char* kN23 = "N23";
inline constexpr const char* kN32 = "N32";
inline constexpr const char* kN34 = "N34";
inline constexpr const char* kN36 = "N36";
inline constexpr const char* kN37 = "N37";
inline constexpr const char* kN41 = "N41";  // "Запускать при входе в Windows" in "Меню"
inline constexpr const char* kN42 = "N42";  // the same in the icon's pop-up menu
inline constexpr const char* kNorla1 = "Norla1";
inline constexpr const char* kSQL1 = "SQL1";
inline constexpr const char* kSpeedButton1 = "SpeedButton1";
inline constexpr const char* kSpeedButton2 = "SpeedButton2";
inline constexpr const char* kSpeedButton3 = "SpeedButton3";
inline constexpr const char* kSpeedButton4 = "SpeedButton4";
inline constexpr const char* kSpeedButton5 = "SpeedButton5";
inline constexpr const char* kSpeedButton6 = "SpeedButton6";
inline constexpr const char* kSpeedButton7 = "SpeedButton7";
inline constexpr const char* kSupportReport1 = "SupportReport1";
inline constexpr const char* kTimer1 = "Timer1";
inline constexpr const char* kTrayico = "trayico";
}  // namespace component

// The pages of PageControl1, in designer order.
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
// The tray icon's pop-up menu `pmenu`, depth 0 only.
std::span<const MenuSpec> TrayMenuLayout();

// The caption of a menu item by its component name; "" for none.
const char* MenuCaption(std::string_view component);

}  // namespace vel
