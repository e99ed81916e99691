// While the panel waits for a program it started (the installer of "Установить драйвер", the
// route commands of "Установить VPN" and "Удалить VPN подключение") the timer goes on and the
// icon's click brings the window forward; every other command is refused then and never run
// later. The route commands keep their time limit, the installer has none.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_signatures.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "main/layout.h"
#include "main/tform1.h"
#include "support/working_directory.h"

namespace vel {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKey = "Software\\VelServer\\";

class ProgramWaitTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  void SetUp() override {
    InFreshWorkingDirectory::SetUp();
    // An installer left from an earlier run: "Установить драйвер" goes straight to the wait.
    std::ofstream("odbc.msi", std::ios::binary) << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    registry.SetString(kKey, "record_cnt", "5");
    FormEnvironment environment{registry, dialogs, widgets, services, launcher, "C:\\vel_client.exe"};
    environment.draw_probe_number = [] { return 1u; };
    environment.signatures = &signatures;
    form = std::make_unique<TForm1>(std::move(environment));
    form->FormCreate();
    widgets.fields.at("Edit3").text = "10.0.0.1";
  }
  void TearDown() override {
    form.reset();
    InFreshWorkingDirectory::TearDown();
  }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeSignatureCheck signatures;
  fakes::FakeFormWidgets widgets;
  vel::testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  std::unique_ptr<TForm1> form;
};

struct WaitingCommand {
  const char* caption;
  const char* button;
  int page;
  std::size_t waits;    // programs it waits for
  const char* message;  // the beginning of its own, after the wait
};

const WaitingCommand kWaitingCommands[] = {
    {"Установить драйвер", "BitBtn9", page::kDatabase, 1, "Драйвер установлен!"},
    {"Установить VPN", "SpeedButton5", page::kProxyVpn, 2, "Маршрут установлен "},
    {"Удалить VPN подключение", "SpeedButton7", page::kProxyVpn, 1, "Маршрут удален"},
};

// Each one would leave a trace: a page shown, the window closed or hidden, a script run, a box
// shown, a value saved, another wait.
const char* const kRefused[] = {"N23", "N16", "N11", "N20", "N10", "N34", "SpeedButton1", "BitBtn9", "SpeedButton7"};

TEST_F(ProgramWaitTest, OnlyTheTimerAndTheIconsClickRunDuringEachWait) {
  for (const WaitingCommand& row : kWaitingCommands) {
    SCOPED_TRACE(row.caption);
    widgets.pages.ShowPage(row.page);
    form->Dispatch("trayico");  // hidden to the tray; the click during the wait brings it back
    ASSERT_TRUE(form->Hidden());
    dialogs.shown.clear();
    registry.writes.clear();
    launcher.programs.clear();
    launcher.waited.clear();
    launcher.hidden.clear();
    registry.SetString(kKey, "record_cnt", "5");
    widgets.fields.at("Edit12").text = "proxy.changed";

    std::size_t waits = 0;
    bool inside = false;  // a refused command that ran anyway would wait in its turn
    launcher.while_waiting = [&](const std::string&) {
      ++waits;
      if (inside) return;
      inside = true;
      registry.SetString(kKey, "record_cnt", std::to_string(5 + waits));
      form->Dispatch("Timer1");
      EXPECT_EQ(widgets.grid.cells[4][1], std::to_string(5 + waits)) << "the timer did not tick";
      for (const char* command : kRefused) form->Dispatch(command);
      EXPECT_FALSE(form->FormCloseQuery());  // the close box too
      form->Dispatch("trayico");
      EXPECT_FALSE(form->Hidden());
      EXPECT_TRUE(widgets.window.visible);
      form->Dispatch("trayico");  // brings forward again, never hides
      EXPECT_TRUE(widgets.window.visible);
      EXPECT_TRUE(widgets.window.on_top);
      EXPECT_EQ(widgets.pages.current, row.page);
      EXPECT_TRUE(dialogs.shown.empty());
      inside = false;
    };
    form->Dispatch(row.button);
    launcher.while_waiting = nullptr;
    form->Dispatch("Timer1");  // what comes next: nothing held back runs now either

    EXPECT_EQ(waits, row.waits);
    EXPECT_EQ(launcher.waited.size() + launcher.hidden.size(), row.waits);
    EXPECT_EQ(widgets.pages.current, row.page);
    EXPECT_FALSE(form->Hidden());
    EXPECT_FALSE(form->ExitRequested());
    EXPECT_EQ(widgets.window.close_requests, 0);
    EXPECT_TRUE(launcher.programs.empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.rfind(row.message, 0), 0u) << dialogs.shown[0].text;
    for (const auto& [name, text] : registry.writes) EXPECT_NE(name, "proxy");
    // Once the wait is over every command runs again.
    form->Dispatch("N23");
    EXPECT_EQ(widgets.pages.current, page::kAuthorization);
  }
}

TEST_F(ProgramWaitTest, TheRouteCommandsHaveThirtySecondsEachTheInstallerNoLimit) {
  EXPECT_EQ(std::chrono::milliseconds(kRouteTimeLimit), 30s);
  form->Dispatch("SpeedButton5");
  form->Dispatch("SpeedButton7");
  EXPECT_EQ(launcher.hidden.size(), 3u);  // delete and add, then delete
  EXPECT_EQ(launcher.hidden_limits, (std::vector<std::chrono::milliseconds>(3, 30s)));
  form->Dispatch("BitBtn9");
  EXPECT_EQ(launcher.waited.size(), 1u);  // through the wait that has no limit
  EXPECT_EQ(launcher.hidden.size(), 3u);
}

}  // namespace
}  // namespace vel
