#include "main/status_monitor.h"

#include <gtest/gtest.h>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "platform/failure.h"

namespace vel {
namespace {

constexpr const char* kKey = "Software\\VelServer\\";
constexpr const char* kRegistration = "SYSTEM\\CurrentControlSet\\services\\VizAzozora\\";

class StatusMonitorTest : public ::testing::Test {
 protected:
  StatusMonitorTest() {
    registry.keys[kKey];
  }
  StatusMonitor& Monitor() {
    if (!monitor_) {
      settings_ = std::make_unique<SettingsKey>(registry, kKey);
      monitor_ = std::make_unique<StatusMonitor>(
          *settings_, widgets,
          StatusSources{registry, services, dialogs, [this](int image) { images.push_back(image); }});
    }
    return *monitor_;
  }
  void Register(const char* display_name = "Запись на прием (служба)") {
    registry.SetString(kRegistration, "DisplayName", display_name);
  }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  testing::ScriptedServiceManager services;
  std::vector<int> images;

 private:
  std::unique_ptr<SettingsKey> settings_;
  std::unique_ptr<StatusMonitor> monitor_;
};

TEST_F(StatusMonitorTest, NoRegistrationMeansNotInstalledWithoutAskingTheManager) {
  services.statuses = {testing::Status(4)};
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Не установлен");
  EXPECT_EQ(images, std::vector<int>{0});
  EXPECT_EQ(services.queries, 0u);
}

TEST_F(StatusMonitorTest, RegistrationWithoutDisplayNameCountsAsNotInstalled) {
  Register("");
  services.statuses = {testing::Status(4)};
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Не установлен");
}

TEST_F(StatusMonitorTest, ManagerStatesMapToTextAndPicture) {
  Register();
  const struct {
    int state;
    const char* text;
    int image;
  } rows[] = {
      {4, "Работает", 1},   {1, "Остановлен", 2}, {2, "Остановлен", 2}, {3, "Остановлен", 2},
      {7, "Остановлен", 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    services.statuses = {testing::Status(row.state)};
    images.clear();
    Monitor().Refresh();
    EXPECT_EQ(widgets.status.PanelText(1), row.text);
    EXPECT_EQ(images, std::vector<int>{row.image});
  }
}

TEST_F(StatusMonitorTest, RegisteredServiceTheManagerCannotReachCountsAsStopped) {
  Register();
  services.manager_opens = false;
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");
  EXPECT_EQ(images, std::vector<int>{2});
}

TEST_F(StatusMonitorTest, RegistrationKeyIsOnlyOpenedForReading) {
  Register();
  Monitor().Refresh();
  for (const auto& [path, access] : registry.opens) {
    if (path == kRegistration) EXPECT_EQ(access, RegistryAccess::kRead);
  }
  EXPECT_FALSE(registry.keys[kRegistration].empty());
}

TEST_F(StatusMonitorTest, RowsAreWrittenByNumberAndVersionGoesToPanel3) {
  const char* values[] = {"id", "path", "service_path", "record_cnt", "record_time", "reload_spec",
                          "reload_rasp", "reload_user", "user_cnt", "query_time", "query_in", "error_msg",
                          "error_time", "critical_error", "service_start", "service_stop"};
  for (const char* value : values) registry.SetString(kKey, value, std::string("<") + value + ">");
  registry.SetString(kKey, "version", "27");
  widgets.grid.cells[3][0] = "Число пациентов";  // the operator dragged a row here
  widgets.grid.cells[17][1] = "untouched";
  Monitor().Refresh();
  for (int row = 1; row <= 16; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(widgets.grid.cells[row][1], std::string("<") + values[row - 1] + ">");
  }
  EXPECT_EQ(widgets.grid.cells[17][1], "untouched");
  EXPECT_EQ(widgets.status.PanelText(3), "27");
}

TEST_F(StatusMonitorTest, NonStringValueEndsTheRefreshAtItsRow) {
  registry.SetString(kKey, "path", "C:\\Polik");
  registry.SetString(kKey, "record_time", "12:00");
  registry.keys[kKey]["record_cnt"] = {reg_type::kDword, std::string("\x02\0\0\0", 4)};
  registry.SetString(kKey, "version", "3");
  try {
    Monitor().Refresh();
    ADD_FAILURE() << "the refresh went through";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Invalid data type for 'record_cnt'");
  }
  EXPECT_EQ(widgets.grid.cells[2][1], "C:\\Polik");
  EXPECT_EQ(widgets.grid.cells[5][1], "");
  EXPECT_EQ(widgets.status.PanelText(3), "");
  EXPECT_TRUE(images.empty());
}

TEST_F(StatusMonitorTest, OneOffMessageIsEmptiedBeforeItsBoxAndShownOnce) {
  registry.SetString(kKey, "sysmessage", "Обновите клиент!\r\nСрочно.");
  std::string value_while_open = "not seen";
  dialogs.while_open = [&](const fakes::ShownBox&) {
    value_while_open = registry.keys[kKey]["sysmessage"].data;
    Monitor().Refresh();  // the timer fires behind the modal box
  };
  Monitor().Refresh();
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{
                               {"message", "Обновите клиент!\r\nСрочно.", "ВАЖНО! Сообщение от vel_client (запись онлайн)"}}));
  EXPECT_EQ(value_while_open, "");
  EXPECT_EQ(registry.keys[kKey]["sysmessage"].data, "");
}

}  // namespace
}  // namespace vel
