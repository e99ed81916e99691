#pragma once
// The main window's commands. The window system calls the public entry points; each command
// runs through the command boundary, so a failure ends only that command.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/http_client.h"
#include "main/command_boundary.h"
#include "main/layout.h"
#include "main/pages/vpn_route.h"
#include "main/service_watch.h"
#include "main/status_monitor.h"
#include "net/progress_to_bar.h"
#include "net/server_requests.h"
#include "platform/command_wait.h"
#include "platform/database.h"
#include "platform/dialogs.h"
#include "platform/launcher.h"
#include "platform/logon_task.h"
#include "platform/registry.h"
#include "platform/route_table.h"
#include "platform/service_manager.h"
#include "platform/signature.h"
#include "platform/widgets.h"
#include "platform/workstation.h"
#include "service/download_trust.h"
#include "settings/access_probe.h"
#include "settings/settings_key.h"

namespace vel {

struct FormEnvironment {
  Registry& registry;
  Dialogs& dialogs;
  FormWidgets& widgets;
  ServiceManager& services;
  Launcher& launcher;
  std::string program_path;
  std::function<std::uint32_t()> draw_probe_number = DrawAccessProbeNumber;
  std::function<void(int)> show_tray_image{};                    // the tray icon's picture index
  http::HttpClient* client = nullptr;                            // the window's own client when null
  RouteTable* route_table = nullptr;                             // none: a failed route removal is reported
  std::chrono::milliseconds route_time_limit = kRouteTimeLimit;  // each route command's
  Database* database = nullptr;                                  // the window's `ADO` and `SQL`; required by "Тест"
  std::function<void(const std::string& title, const std::string& text)> show_balloon{};  // the tray icon's
  ServiceWatch::Clock watch_clock = std::chrono::steady_clock::now;
  ServiceWatch::TimeOfDay time_of_day = LocalTimeOfDay;
  net::RandomDraw draw_cache_buster = net::ClockSeededDraw;  // each download's, in its caller's range
  LogonTasks* logon_tasks = nullptr;  // the Task Scheduler; required by "Запускать при входе в Windows"
  bool start_hidden = false;          // started with /tray: the window waits for the icon's click
  Workstation* workstation = nullptr;  // none: the support report says it could not ask
  // Required by the commands that run what they download; the support report names the
  // service program's signer by it.
  SignatureCheck* signatures = nullptr;
  CommandWait* command_wait = nullptr;  // delivers the window's messages while a transfer waits
};

class TForm1 {
 public:
  explicit TForm1(FormEnvironment environment);

  void FormCreate();
  // Close box, Alt+F4 or "Выход": true lets the window close. Refused while a command waits.
  bool FormCloseQuery();
  // A menu item, button, tray event or timer by its component name ("N23", "BitBtn2", "Timer1").
  // Names without a command are ignored. While a command waits (launcher.h: Waiting) only the timer
  // runs and the icon's click brings the window forward; anything else is refused and forgotten.
  void Dispatch(std::string_view component);
  // Whether a checking menu item shows its check mark now; a state that cannot be read is unchecked.
  bool Checked(std::string_view component);

  // Runs work of the window's own (building its components) through the failure display.
  void Run(const std::function<void()>& work) { boundary_.Run(work); }
  void ShowFailure(std::string_view text) { boundary_.Show(text); }

  bool ExitRequested() const { return exit_requested_; }
  bool Hidden() const { return hidden_; }

 private:
  struct Command;
  static const Command kCommands[];

  // Handlers by component name.
  void Timer1Timer() { RefreshStatus(); }
  void N23Click() { ShowPage(page::kAuthorization); }
  void N32Click() { ShowPage(page::kDatabase); }
  void N12Click() { ShowPage(page::kProxyVpn); }
  void N16Click() { ShowPage(page::kStatus); }
  void BitBtn2Click() { ShowPage(page::kStatus); }
  void SpeedButton6Click() { ShowPage(page::kStatus); }
  void N34Click() { ShowProgramPath(); }
  void N11Click() { RequestExit(); }
  void N20Click() { RequestExit(); }
  void trayicoClick() { ToggleWindow(); }
  void BitBtn1Click();
  void N13Click();
  void Norla1Click();
  void N4Click();
  void N5Click();
  void N6Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();
  void SpeedButton5Click();
  void SpeedButton7Click();
  void BitBtn7Click();
  void BitBtn9Click();
  void N8Click();
  void N10Click();
  void N36Click();
  void N37Click();
  void N41Click() { ToggleLogonStart(); }
  void N42Click() { ToggleLogonStart(); }
  void SupportReport1Click();

  void ShowLog(const char* value_name);
  void CreateWindowContents();
  SettingsKey& Settings();
  void LoadConfigurationFields();
  void ShowPage(int index);
  void ToggleWindow();
  void MoveToWorkAreaCorner();
  void RequestExit();
  void ShowProgramPath();
  void RefreshStatus();
  void RefreshStatusAfterServiceCommand();
  RouteTable& Routes();
  Workstation& Machine();
  service::DownloadTrust Trust() const;
  void RunCommand(std::string_view component);
  void BringForward();
  Database& Db();
  void ToggleLogonStart();
  LogonTasks& Tasks();

  FormEnvironment env_;
  CommandBoundary boundary_;
  net::ProgressToBar client_progress_;  // ClientWorkBegin, ClientWork, ClientWorkEnd
  http::HttpClient own_client_;
  http::HttpClient& Client;
  std::unique_ptr<SettingsKey> settings_;
  std::unique_ptr<StatusMonitor> status_;
  ServiceWatch watch_;
  bool exit_requested_ = false;
  bool hidden_ = false;
};

}  // namespace vel
