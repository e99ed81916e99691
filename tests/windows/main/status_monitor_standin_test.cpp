// The panel's one-second status refresh over the real window, tray icon and service control
// manager, following the stand-in booking service as it is installed, started and stopped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "fakes/fake_dialogs.h"
#include "main/layout.h"
#include "main/status_monitor.h"
#include "main/tform1.h"
#include "main/win32/tray_parts.h"
#include "platform/win32/form_window.h"
#include "platform/win32/launcher.h"
#include "platform/win32/registry.h"
#include "platform/win32/service_manager.h"
#include "platform/win32/unicode.h"
#include "real_panel.h"
#include "service/contract.h"
#include "settings/value_names.h"
#include "srv/service_control.h"
#include "standin_driver.h"
#include "win32_handles.h"

namespace vel {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::SizeIs;
namespace v = settings::value;

constexpr int kStateRow = 1, kVersionPanel = 3;
constexpr int kRecordCountRow = 4, kServiceStartRow = 15, kServiceStopRow = 16;
// A refresh comes every second; two of them and some slack.
constexpr DWORD kTwoTicksMs = 2500;

// "dd.mm.yyyy hh:mm:ss", as the service stamps its start and stop.
bool IsTimestamp(const std::string& text) {
  const std::string_view shape = "00.00.0000 00:00:00";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if ((shape[i] == '0') != (text[i] >= '0' && text[i] <= '9')) return false;
    if (shape[i] != '0' && text[i] != shape[i]) return false;
  }
  return true;
}

standin::UniqueKey SettingsKeyForWriting() {
  return standin::OpenLocalMachine32(settings::kKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE, true);
}

// Values of earlier runs must not pass for the stand-in's answer.
void ForgetSettingsValues(std::initializer_list<const char*> names) {
  const standin::UniqueKey key = SettingsKeyForWriting();
  ASSERT_TRUE(key);
  for (const char* name : names) RegDeleteValueW(key.get(), win32::Widen(name).c_str());
}

// Puts a status value back as an empty string, so that a value the stand-in wrote with another
// type does not break later tests in the same prefix.
class RestoredStringValue {
 public:
  explicit RestoredStringValue(const char* name) : name_(name) {}
  ~RestoredStringValue() {
    if (const standin::UniqueKey key = SettingsKeyForWriting()) standin::WriteString(key.get(), name_, "");
  }
  RestoredStringValue(const RestoredStringValue&) = delete;
  RestoredStringValue& operator=(const RestoredStringValue&) = delete;

 private:
  const char* name_;
};

// The window comes up on a clean prefix: no stand-in registered, and nothing that earlier tests
// left in the settings key (a message, stamps, a value of another type) to pass for this run's.
struct CleanStart {
  CleanStart() {
    standin::ClearStandInBehaviour();
    standin::RunStandIn(contract::kUninstallSwitch);
    ForgetSettingsValues({v::kServiceStart, v::kServiceStop, v::kOneOffMessage, v::kVersion});
    if (const standin::UniqueKey key = SettingsKeyForWriting()) standin::WriteString(key.get(), v::kRecordCount, "");
  }
};

class StatusMonitorStandInTest : public ::testing::Test {
 protected:
  std::string State() { return window.Status().PanelText(kStateRow); }
  int TrayImage() const { return tray.trayico->IconIndex(); }
  bool ShowsState(const char* text, int image) { return State() == text && TrayImage() == image; }
  // Waits for the timer's refresh to show the state.
  bool RefreshShows(const char* text, int image) {
    return panel.PumpUntil([&] { return ShowsState(text, image); }, kTwoTicksMs);
  }

  CleanStart clean_start;
  testing::RealPanel panel;
  win32::FormWindow& window = panel.window;
  fakes::FakeDialogs& dialogs = panel.dialogs;
  TForm1& form = panel.form;
  TrayParts& tray = panel.tray;
};

TEST_F(StatusMonitorStandInTest, FollowsTheServiceFromNotInstalledToRunningAndStopped) {
  EXPECT_TRUE(ShowsState("Не установлен", tray_image::kNotInstalled)) << State() << " / " << TrayImage();

  const standin::InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  EXPECT_TRUE(RefreshShows("Остановлен", tray_image::kStopped)) << State() << " / " << TrayImage();

  standin::SetStandInBehaviour({.sysmessage = "Обновите клиент", .version = "7.5-стенд"});
  form.Dispatch("N4");
  EXPECT_TRUE(ShowsState("Работает", tray_image::kRunning)) << "right after the command: " << State();
  EXPECT_PRED1(IsTimestamp, window.Grid().Cell(1, kServiceStartRow));
  EXPECT_EQ(window.Grid().Cell(1, kRecordCountRow), "0");
  EXPECT_EQ(window.Status().PanelText(kVersionPanel), "7.5-стенд");

  // The message the service left comes up once, already emptied, and not again.
  panel.PumpFor(kTwoTicksMs);
  EXPECT_THAT(dialogs.shown, ElementsAre(fakes::ShownBox{"message", "Обновите клиент", kOneOffMessageCaption}));
  EXPECT_EQ(standin::ReadString(SettingsKeyForWriting().get(), v::kOneOffMessage), "");

  form.Dispatch("N5");
  EXPECT_TRUE(ShowsState("Остановлен", tray_image::kStopped)) << State();
  EXPECT_PRED1(IsTimestamp, window.Grid().Cell(1, kServiceStopRow));
  EXPECT_THAT(dialogs.Texts("error"), ElementsAre());
}

// The panel keeps the manager's handle between ticks, never the service's: the service can be
// started, stopped, removed and installed again from outside while the panel runs, and the next
// tick shows what is there. Each change is made with no tick in between.
TEST_F(StatusMonitorStandInTest, FollowsChangesMadeFromOutsideBetweenTwoTicks) {
  const standin::InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  ASSERT_TRUE(RefreshShows("Остановлен", tray_image::kStopped)) << State();
  const auto scm = win32::NewSystemServiceManager();

  ASSERT_TRUE(srv::ServiceStart(*scm, contract::kServiceName));
  EXPECT_TRUE(RefreshShows("Работает", tray_image::kRunning)) << State();
  ASSERT_TRUE(srv::ServiceStop(*scm, contract::kServiceName));
  EXPECT_TRUE(RefreshShows("Остановлен", tray_image::kStopped)) << State();

  // Removed while running and installed again: a handle the panel kept would leave the old one
  // marked for deletion and the installation would fail.
  ASSERT_TRUE(srv::ServiceStart(*scm, contract::kServiceName));
  ASSERT_TRUE(RefreshShows("Работает", tray_image::kRunning)) << State();
  ASSERT_EQ(standin::RunStandIn(contract::kUninstallSwitch), 0);
  ASSERT_EQ(standin::RunStandIn(contract::kInstallSwitch), 0);
  EXPECT_TRUE(RefreshShows("Остановлен", tray_image::kStopped)) << State();

  ASSERT_EQ(standin::RunStandIn(contract::kUninstallSwitch), 0);
  EXPECT_TRUE(RefreshShows("Не установлен", tray_image::kNotInstalled)) << State();
  ASSERT_EQ(standin::RunStandIn(contract::kInstallSwitch), 0);
  ASSERT_TRUE(srv::ServiceStart(*scm, contract::kServiceName));
  EXPECT_TRUE(RefreshShows("Работает", tray_image::kRunning)) << State();

  ASSERT_EQ(standin::RunStandIn(contract::kUninstallSwitch), 0);
  ASSERT_EQ(standin::RunStandIn(contract::kInstallSwitch), 0);
  EXPECT_TRUE(RefreshShows("Остановлен", tray_image::kStopped)) << State();
  EXPECT_THAT(dialogs.Texts("error"), ElementsAre());
}

// A status value of another type fails every refresh at its row: the state is no longer applied,
// and its box does not pile up while it is open; once closed, the lasting fault shows again.
TEST_F(StatusMonitorStandInTest, NonStringStatusValueFailsTheRefreshWithoutStackingBoxes) {
  const standin::InstalledStandIn standin;
  ASSERT_TRUE(standin.installed());
  ASSERT_TRUE(RefreshShows("Остановлен", tray_image::kStopped)) << State();
  const RestoredStringValue restore(v::kRecordCount);
  standin::SetStandInBehaviour({.dword_value = v::kRecordCount});

  std::size_t boxes_while_first_open = 0;
  dialogs.while_open = [&](const fakes::ShownBox&) {
    if (dialogs.shown.size() != 1) return;
    panel.PumpFor(kTwoTicksMs);  // the timer fires behind the open box
    boxes_while_first_open = dialogs.shown.size();
  };
  form.Dispatch("N4");
  EXPECT_EQ(srv::ServiceState(*panel.services, contract::kServiceName), service_state::kRunning);
  EXPECT_EQ(boxes_while_first_open, 1u);
  EXPECT_EQ(State(), "Остановлен") << "the failed refreshes must not have reached the state";

  dialogs.while_open = nullptr;
  panel.PumpUntil([&] { return dialogs.shown.size() >= 2; }, kTwoTicksMs);
  EXPECT_THAT(dialogs.shown, SizeIs(::testing::Ge(2u)));
  EXPECT_THAT(dialogs.Texts("error"), Each(std::string("Invalid data type for 'record_cnt'")));
}

}  // namespace
}  // namespace vel
