#include "main/tform1.h"

#include <stdexcept>
#include <string>

#include "main/layout.h"
#include "main/log_pages.h"
#include "main/logon_start.h"
#include "main/pages/authorization.h"
#include "main/pages/database_page.h"
#include "main/pages/portal_links.h"
#include "main/pages/proxy_page.h"
#include "main/pages/self_update.h"
#include "main/pages/vpn_route.h"
#include "main/support_report.h"
#include "service/installation.h"
#include "settings/value_names.h"
#include "srv/menu_commands.h"

namespace vel {
namespace {

// Without the system's table a failed removal cannot be shown to be harmless.
class UnknownRouteTable final : public RouteTable {
 public:
  std::optional<std::vector<Ipv4Route>> Routes() override { return std::nullopt; }
};

}  // namespace

// Ties a component name to the member function its event runs.
struct TForm1::Command {
  std::string_view component;
  void (TForm1::*handler)();
};

// RunCommand searches this table first and the log pages second; a name in neither is ignored.
const TForm1::Command TForm1::kCommands[] = {
    {component::kTimer1, &TForm1::Timer1Timer},
    {component::kTrayico, &TForm1::trayicoClick},
    {component::kN23, &TForm1::N23Click},
    {component::kN32, &TForm1::N32Click},
    {component::kN12, &TForm1::N12Click},
    {component::kN11, &TForm1::N11Click},
    {component::kN20, &TForm1::N20Click},
    {component::kN16, &TForm1::N16Click},
    {component::kN34, &TForm1::N34Click},
    {component::kBitBtn2, &TForm1::BitBtn2Click},
    {component::kSpeedButton6, &TForm1::SpeedButton6Click},
    {component::kBitBtn1, &TForm1::BitBtn1Click},
    {component::kN13, &TForm1::N13Click},
    {component::kNorla1, &TForm1::Norla1Click},
    {component::kN4, &TForm1::N4Click},
    {component::kN5, &TForm1::N5Click},
    {component::kN6, &TForm1::N6Click},
    {component::kSpeedButton1, &TForm1::SpeedButton1Click},
    {component::kSpeedButton2, &TForm1::SpeedButton2Click},
    {component::kSpeedButton3, &TForm1::SpeedButton3Click},
    {component::kSpeedButton4, &TForm1::SpeedButton4Click},
    {component::kSpeedButton5, &TForm1::SpeedButton5Click},
    {component::kSpeedButton7, &TForm1::SpeedButton7Click},
    {component::kBitBtn7, &TForm1::BitBtn7Click},
    {component::kBitBtn9, &TForm1::BitBtn9Click},
    {component::kN8, &TForm1::N8Click},
    {component::kN10, &TForm1::N10Click},
    {component::kN36, &TForm1::N36Click},
    {component::kN37, &TForm1::N37Click},
    {component::kN41, &TForm1::N41Click},
    {component::kN42, &TForm1::N42Click},
    {component::kSupportReport1, &TForm1::SupportReport1Click},
};

TForm1::TForm1(FormEnvironment environment)
    : env_(std::move(environment)),
      boundary_(env_.dialogs),
      client_progress_(env_.widgets.Progress(), env_.widgets.Window()),
      Client(env_.client != nullptr ? *env_.client : own_client_),
      watch_(env_.watch_clock, env_.time_of_day) {
  // Every request made through Client drives the window's progress bar.
  Client.SetProgress(&client_progress_);
  if (env_.command_wait != nullptr) Client.SetCommandWait(env_.command_wait);
}

void TForm1::FormCreate() {
  boundary_.Run([this] { CreateWindowContents(); });
}

void TForm1::CreateWindowContents() {
  MainWindow& window = env_.widgets.Window();
  // The version is appended to the caption already set, so this must run once per window.
  window.SetCaption(window.Caption() + " вер.:" + std::to_string(kPanelVersion));
  ShowPage(page::kStatus);
  exit_requested_ = false;
  hidden_ = env_.start_hidden;
  // Created after the window state is set; until then RefreshStatus and the post-command refresh
  // do nothing.
  status_ = std::make_unique<StatusMonitor>(
      Settings(), env_.widgets,
      StatusSources{env_.registry, env_.services, env_.dialogs, env_.show_tray_image,
                    [this](std::uint32_t state, const std::string& critical_error) {
                      for (const std::string& text : watch_.Observe(state, critical_error)) {
                        // Each text becomes a balloon only when the environment can show one;
                        // watch_ still sees every refresh.
                        if (env_.show_balloon) env_.show_balloon(kApplicationTitle, text);
                      }
                    }});
  LoadConfigurationFields();
  // The fields are loaded before the first refresh; a failed settings read ends creation there,
  // inside boundary_.
  RefreshStatus();
  RunAccessProbe(Settings(), env_.dialogs, env_.draw_probe_number);
}

// Opened (created if missing) once, at start-up, and kept for the whole run.
SettingsKey& TForm1::Settings() {
  // The first caller opens the key; every later call returns the same object.
  if (!settings_) settings_ = std::make_unique<SettingsKey>(env_.registry, settings::kKeyPath);
  return *settings_;
}

void TForm1::LoadConfigurationFields() {
  namespace v = settings::value;
  static constexpr std::pair<const char*, const char*> kFields[] = {
      {v::kClientCode, component::kEdit1}, {v::kPassword, component::kEdit2}, {v::kDatabasePath, component::kEdit10}};
  for (const auto& [value, field] : kFields) env_.widgets.Field(field).SetText(Settings().Read(value));
  LoadProxyFields(env_.widgets, Settings());
}

// The close box is refused like any other command while a command waits.
bool TForm1::FormCloseQuery() {
  if (env_.launcher.Waiting()) return false;
  // Read before ToggleWindow runs: without a requested exit the close box only hides the window.
  const bool can_close = exit_requested_;
  boundary_.Run([this] { ToggleWindow(); });
  return can_close;
}

void TForm1::Dispatch(std::string_view component) {
  if (env_.launcher.Waiting() && component != component::kTimer1) {
    // Of all events, only the tray click still acts while a command waits: it brings the window
    // forward, since a waiting command may have hidden it.
    if (component == component::kTrayico) boundary_.Run([this] { BringForward(); });
    return;
  }
  RunCommand(component);
}

bool TForm1::Checked(std::string_view component) {
  // Only these two items show a check mark; for them it reflects whether the program starts at
  // logon.
  if (component != component::kN41 && component != component::kN42) return false;
  if (env_.logon_tasks == nullptr) return false;
  try {
    return logon::StartsAtLogon(*env_.logon_tasks, env_.program_path);
  } catch (...) {
    return false;  // a menu opening is no place for an error box; choosing the item shows it
  }
}

void TForm1::RunCommand(std::string_view component) {
  for (const Command& command : kCommands) {
    if (command.component == component) {
      // command refers to an element of the static table, so the reference stays valid while the
      // handler runs.
      boundary_.Run([this, &command] { (this->*command.handler)(); });
      return;
    }
  }
  for (const LogPage& item : kLogPages) {
    if (item.component == component) {
      boundary_.Run([this, &item] { ShowLog(item.value_name); });
      return;
    }
  }
}

// The log as it is now, as one addition: CR LF inside starts new lines. The timer does not
// touch it afterwards.
void TForm1::ShowLog(const char* value_name) {
  ShowPage(page::kLog);
  TextBox& memo = env_.widgets.Memo();
  memo.Clear();
  memo.Append(Settings().Read(value_name));
}

void TForm1::ShowPage(int index) { env_.widgets.Pages().ShowPage(index); }

void TForm1::ToggleWindow() {
  MainWindow& window = env_.widgets.Window();
  // A shown window is also put on top; in both cases it is then moved to the corner.
  if (hidden_) {
    window.Show();
    window.StayOnTop();
    hidden_ = false;
  } else {
    window.Hide();
    hidden_ = true;
  }
  MoveToWorkAreaCorner();
}

// Shown as the icon's click shows it, or, already shown, raised above the others.
void TForm1::BringForward() {
  if (hidden_) {
    ToggleWindow();
  } else {
    env_.widgets.Window().StayOnTop();
  }
}

void TForm1::MoveToWorkAreaCorner() {
  constexpr int kMargin = 10;
  MainWindow& window = env_.widgets.Window();
  const Rect work = window.WorkArea();
  const Rect bounds = window.Bounds();
  // With a work area ending at 1920, 1040 and a 400 by 300 window, it moves to 1510, 730.
  window.MoveTo(work.right - bounds.Width() - kMargin, work.bottom - bounds.Height() - kMargin);
}

void TForm1::RequestExit() {
  // Set before Close, so FormCloseQuery lets this close through instead of hiding the window.
  exit_requested_ = true;
  env_.widgets.Window().Close();
}

void TForm1::ShowProgramPath() { env_.dialogs.Information(env_.program_path); }

// The values are saved first, whatever the check then says.
void TForm1::BitBtn1Click() {
  const std::string client_code = env_.widgets.Field(component::kEdit1).Text();
  const std::string password = env_.widgets.Field(component::kEdit2).Text();
  Settings().Write(settings::value::kClientCode, client_code);
  Settings().Write(settings::value::kPassword, password);
  env_.dialogs.Information(CheckAuthorization(Client, client_code, password));
}

void TForm1::N13Click() {
  OpenAdministrationPage(env_.launcher, env_.widgets.Field(component::kEdit1).Text(),
                         env_.widgets.Field(component::kEdit2).Text(), kPanelVersion);
}

void TForm1::Norla1Click() { OpenPublicBookingPage(env_.launcher, env_.widgets.Field(component::kEdit1).Text()); }

void TForm1::N4Click() {
  // Start holds no OwnCommand, unlike stop and restart.
  srv::StartFromMenu(env_.services, env_.dialogs, [this] { RefreshStatusAfterServiceCommand(); });
}

void TForm1::N5Click() {
  const ServiceWatch::OwnCommand own(watch_, ServiceWatch::Settles::kWithCommand);
  srv::StopFromMenu(env_.services, env_.dialogs, [this] { RefreshStatusAfterServiceCommand(); });
}

void TForm1::N6Click() {
  const ServiceWatch::OwnCommand own(watch_, ServiceWatch::Settles::kWithCommand);
  srv::RestartFromMenu(env_.services, env_.dialogs, [this] { RefreshStatusAfterServiceCommand(); });
}

void TForm1::SpeedButton1Click() {
  SaveProxyFields(env_.widgets, Settings());
  ShowPage(page::kStatus);
}

void TForm1::SpeedButton2Click() {
  RestoreProxyPage(env_.widgets, Settings());
  ShowPage(page::kStatus);
}

void TForm1::SpeedButton3Click() { ClearProxyFields(env_.widgets); }

void TForm1::SpeedButton4Click() { env_.dialogs.Information(TestConnection(Client, env_.widgets)); }

void TForm1::SpeedButton5Click() {
  env_.dialogs.Information(
      SetUpVpnRoute(env_.launcher, Settings(), env_.widgets.Field(component::kEdit3).Text(), env_.route_time_limit));
}

void TForm1::SpeedButton7Click() {
  env_.dialogs.Information(RemoveVpnRoute(env_.launcher, Routes(), Settings(), env_.route_time_limit));
}

RouteTable& TForm1::Routes() {
  // Without a system table, route removal gets one whose answer is always nullopt.
  static UnknownRouteTable unknown;
  return env_.route_table != nullptr ? *env_.route_table : unknown;
}

void TForm1::BitBtn7Click() {
  TestDatabaseFolder(Db(), Settings(), env_.dialogs, env_.widgets.Field(component::kEdit10).Text());
}

void TForm1::BitBtn9Click() {
  InstallDatabaseProvider(Client, env_.launcher, env_.dialogs, Trust(), env_.draw_cache_buster);
}

service::DownloadTrust TForm1::Trust() const {
  // Download commands refuse to run without a signature check rather than skip it.
  if (env_.signatures == nullptr) throw std::logic_error("no signature check");
  return {*env_.signatures, env_.program_path};
}

Database& TForm1::Db() {
  if (env_.database == nullptr) throw std::logic_error("no database components");
  return *env_.database;
}

void TForm1::ToggleLogonStart() { logon::ToggleStartAtLogon(Tasks(), env_.dialogs, env_.program_path); }

LogonTasks& TForm1::Tasks() {
  if (env_.logon_tasks == nullptr) throw std::logic_error("no task scheduler");
  return *env_.logon_tasks;
}

void TForm1::N8Click() {
  service::InstallService(
      Client, env_.launcher, env_.dialogs, Trust(), [this] { RefreshStatusAfterServiceCommand(); },
      env_.draw_cache_buster);
}

void TForm1::N10Click() {
  const ServiceWatch::OwnCommand own(watch_, ServiceWatch::Settles::kUninstalled);
  service::RemoveService(env_.launcher, [this] { RefreshStatusAfterServiceCommand(); });
}

void TForm1::N36Click() {
  const ServiceWatch::OwnCommand own(watch_, ServiceWatch::Settles::kRunningAgain);
  // The version panel's current text is what the update compares against.
  service::UpdateService(Client, env_.launcher, env_.dialogs, Trust(),
                         env_.widgets.Status().PanelText(status_panel::kServiceVersion), env_.draw_cache_buster);
}

// The close request only hides the window: the update script ends the program.
void TForm1::N37Click() {
  UpdatePanel(
      Client, env_.launcher, env_.dialogs, Trust(), kPanelVersion, [this] { env_.widgets.Window().Close(); },
      env_.draw_cache_buster);
}

// The connection test runs on a client of its own: the window's keeps the proxy the page applied.
void TForm1::SupportReport1Click() {
  http::HttpClient probe;
  // The command wait is handed over as given, even when the environment has none.
  probe.SetCommandWait(env_.command_wait);
  const std::string& program = env_.program_path;
  // "C:\\a\\p.exe" gives "C:\\a"; a path with no separator gives an empty folder, shown as empty
  // in the report.
  const std::size_t slash = program.find_last_of("\\/");
  const std::string text =
      BuildSupportReport({Settings(), Machine(), env_.services, Routes(), probe,
                          slash == std::string::npos ? std::string() : program.substr(0, slash),
                          env_.widgets.Status().PanelText(status_panel::kServiceState), env_.signatures});
  // Written before anything else uses the text: a failed write stops the clipboard, editor and
  // message.
  const std::string path = WriteSupportReport(text);
  const bool copied = Machine().PutOnClipboard(text);
  env_.launcher.OpenInBrowser(path);  // the shell's "open" of a .txt: the text editor
  env_.dialogs.Information(SupportReportMessage(path, copied));
}

Workstation& TForm1::Machine() { return env_.workstation != nullptr ? *env_.workstation : NoWorkstation(); }

void TForm1::RefreshStatus() {
  // Timer ticks before CreateWindowContents finds no monitor and refresh nothing.
  if (status_) status_->Refresh();
}

void TForm1::RefreshStatusAfterServiceCommand() {
  if (status_) status_->RefreshAfterServiceCommand();
}

}  // namespace vel
