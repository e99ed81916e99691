// The one wait for a started program in the real panel, with slow stand-ins for route.exe and
// msiexec.exe in the test's working directory (the launcher names them there in place of the
// system's): during each wait the timer refreshes the status,
// the icon's click brings the window forward, and a menu item, a button, the icon's menu and the
// close box are refused then and do nothing later. A route command that never ends is stopped
// at its limit; the installer is not held to it.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/win32/panel.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/signature_check.h"
#include "settings/settings_key.h"
#include "support/working_directory.h"

namespace vel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kKey = "Software\\VelServer\\";
constexpr UINT_PTR kActEveryMs = 50;

// The panel's launcher, except that the system's programs are the stand-ins of the working
// directory: the panel itself never runs a program from there.
class StandInLauncher final : public Launcher {
 public:
  void OpenInBrowser(std::string_view url) override { real_.OpenInBrowser(url); }
  void RunProgram(std::string_view command_line) override { real_.RunProgram(command_line); }
  CommandOutcome RunHidden(std::string_view command_line, std::chrono::milliseconds time_limit) override {
    return real_.RunHidden(command_line, time_limit);
  }
  ProgramExit RunProgramAndWait(std::string_view command_line) override {
    return real_.RunProgramAndWait(command_line);
  }
  bool Waiting() const override { return real_.Waiting(); }
  std::string SystemProgram(std::string_view name) const override {
    return "\"" + (fs::current_path() / name).string() + ".exe\"";
  }

 private:
  win32::ShellLauncher real_;
};

class ProgramWaitTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  void SetUp() override {
    InFreshWorkingDirectory::SetUp();
    for (const char* name : {"route.exe", "msiexec.exe"}) ASSERT_TRUE(fs::copy_file(VEL_SLOW_PROGRAM, name));
    std::ofstream("odbc.msi", std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    Settings().Write("record_cnt", "5");
    Settings().Write("proxy", "");
  }
  void TearDown() override {
    panel_.reset();
    SetEnvironmentVariableW(L"VEL_SLOW_PROGRAM_MS", nullptr);
    InFreshWorkingDirectory::TearDown();
  }
  Panel& Start(std::chrono::milliseconds route_time_limit) {
    FormEnvironment environment{registry_, dialogs_, window_, *services_, launcher_, "C:\\vel_client.exe"};
    environment.signatures = &signatures_;
    environment.route_time_limit = route_time_limit;
    panel_ = std::make_unique<Panel>(window_, std::move(environment));
    dialogs_.shown.clear();
    return *panel_;
  }
  SettingsKey& Settings() {
    if (!settings_) settings_ = std::make_unique<SettingsKey>(registry_, kKey);
    return *settings_;
  }
  static void SetRunTime(const wchar_t* milliseconds) { SetEnvironmentVariableW(L"VEL_SLOW_PROGRAM_MS", milliseconds); }
  // The process id a stand-in wrote when it started, 0 while it has not.
  static DWORD Started(const char* name) {
    std::ifstream marker(std::string(name) + ".started");
    DWORD id = 0;
    marker >> id;
    return id;
  }
  void Notice(LPARAM mouse_message) {
    const auto& record = panel_->tray.trayico->ShellRecord();
    PostMessageW(reinterpret_cast<HWND>(record.hWnd), tray::kTrayCallbackMessage, record.uID, mouse_message);
  }
  void PostMenuItem(const char* name) { PostMessageW(window_.Handle(), WM_COMMAND, window_.MenuCommandId(name), 0); }
  void PostButton(const char* name) {
    HWND button = window_.ControlHandle(name);
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
  }

  // What the operator does once the stand-in runs, from the window's own thread: as the wait
  // delivers this timer, it runs during the wait, or, if the wait delivered nothing, after it.
  static void CALLBACK ActOnceStarted(HWND, UINT, UINT_PTR timer, DWORD) {
    ProgramWaitTest& self = *current_;
    if (self.acted_ || Started(self.program_) == 0) return;
    KillTimer(nullptr, timer);
    self.acted_ = true;
    self.acted_while_waiting_ = self.launcher_.Waiting();
    self.Settings().Write("record_cnt", "6");
    self.PostMenuItem("N23");                             // "Авторизация": another page
    self.PostMenuItem("N11");                             // "Выход"
    self.PostButton("SpeedButton1");                      // "Сохранить" on page 2: saves the proxy fields
    self.panel_->tray.pmenu->Click("N20");                // the icon's menu, "Выход"
    PostMessageW(self.window_.Handle(), WM_CLOSE, 0, 0);  // the close box
    for (int click = 0; click < 2; ++click) {
      self.Notice(WM_LBUTTONDOWN);
      self.Notice(WM_LBUTTONUP);
    }
  }
  void ActDuringTheWaitFor(const char* program) {
    program_ = program;
    acted_ = false;
    current_ = this;
    SetTimer(nullptr, 0, kActEveryMs, &ProgramWaitTest::ActOnceStarted);
  }
  // Delivers what is still queued, as the program's loop would.
  void DeliverTheRest() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit_seen_ = true;
        continue;
      }
      DeliverMessage(window_.Handle(), message);
    }
  }

  win32::FormWindow window_{MainFormLayout()};
  win32::Win32Registry registry_;
  fakes::FakeDialogs dialogs_;
  std::unique_ptr<ServiceManager> services_ = win32::NewSystemServiceManager();
  StandInLauncher launcher_;
  win32::AuthenticodeCheck signatures_;  // the test's own panel path names no file: unsigned
  const char* program_ = "";
  bool acted_ = false;
  bool acted_while_waiting_ = false;
  bool quit_seen_ = false;
  static inline ProgramWaitTest* current_ = nullptr;

 private:
  std::unique_ptr<SettingsKey> settings_;
  std::unique_ptr<Panel> panel_;
};

TEST_F(ProgramWaitTest, DuringEachWaitOnlyTheTimerAndTheIconsClickAreServed) {
  const struct {
    const char* caption;
    const char* button;
    const char* program;
    int page;
    const char* message;  // the beginning of the command's own
  } rows[] = {
      {"Установить драйвер", "BitBtn9", "msiexec", page::kDatabase, "Драйвер установлен!"},
      {"Установить VPN", "SpeedButton5", "route", page::kProxyVpn, "Маршрут установлен "},
      {"Удалить VPN подключение", "SpeedButton7", "route", page::kProxyVpn, "Маршрут удален"},
  };
  SetRunTime(L"2500");  // long enough for two ticks of the one-second timer
  Panel& panel = Start(kRouteTimeLimit);
  window_.Field("Edit3").SetText("10.0.0.1");
  window_.Field("Edit12").SetText("proxy.changed");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.caption);
    fs::remove(std::string(row.program) + ".started");
    Settings().Write("record_cnt", "5");
    window_.Pages().ShowPage(row.page);
    panel.form.Dispatch("trayico");  // hidden to the tray
    ASSERT_FALSE(IsWindowVisible(window_.Handle()));
    dialogs_.shown.clear();

    ActDuringTheWaitFor(row.program);
    panel.form.Dispatch(row.button);
    EXPECT_TRUE(acted_ && acted_while_waiting_) << "nothing was delivered while the program ran";
    EXPECT_EQ(window_.Grid().Cell(1, 4), "6") << "the timer did not refresh the status during the wait";
    EXPECT_TRUE(IsWindowVisible(window_.Handle())) << "the icon's click did not bring the window back";

    DeliverTheRest();  // nothing held back runs now
    EXPECT_TRUE(IsWindow(window_.Handle()));
    EXPECT_TRUE(IsWindowVisible(window_.Handle())) << "the second click hid it again";
    EXPECT_FALSE(quit_seen_);
    EXPECT_FALSE(panel.form.ExitRequested());
    EXPECT_EQ(window_.Pages().CurrentPage(), row.page);
    EXPECT_EQ(Settings().Read("proxy"), "");
    ASSERT_EQ(dialogs_.shown.size(), 1u);
    EXPECT_EQ(dialogs_.shown[0].kind, "information");
    EXPECT_EQ(dialogs_.shown[0].text.rfind(row.message, 0), 0u) << dialogs_.shown[0].text;
    EXPECT_FALSE(launcher_.Waiting());
  }
  // Afterwards the commands run again.
  PostMenuItem("N23");
  DeliverTheRest();
  EXPECT_EQ(window_.Pages().CurrentPage(), page::kAuthorization);
}

TEST_F(ProgramWaitTest, ARouteCommandThatNeverEndsIsStoppedAtItsLimitTheInstallerIsNot) {
  SetRunTime(nullptr);  // runs until stopped
  Panel& panel = Start(2s);
  const auto started = std::chrono::steady_clock::now();
  panel.form.Dispatch("SpeedButton7");
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 2s);
  EXPECT_LT(took, 12s);  // the limit and the wait for the stop, never the command's own end
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_EQ(dialogs_.shown[0].kind, "error");
  EXPECT_EQ(dialogs_.shown[0].text, "Не удалось удалить маршрут\r\nКоманда не завершилась за 2 с.");
  const DWORD id = Started("route");
  ASSERT_NE(id, 0u);
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process != nullptr) {
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "the route command still runs";
    CloseHandle(process);
  }

  // The installer outlasts the route commands' limit and is waited for to its end.
  SetRunTime(L"4000");
  dialogs_.shown.clear();
  const auto install_started = std::chrono::steady_clock::now();
  panel.form.Dispatch("BitBtn9");
  EXPECT_GE(std::chrono::steady_clock::now() - install_started, 4s);
  EXPECT_EQ(dialogs_.shown, (std::vector<fakes::ShownBox>{{"information", "Драйвер установлен!", ""}}));
}

}  // namespace
}  // namespace vel
