#include "main/status_monitor.h"

#include <gtest/gtest.h>

#include <optional>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "platform/failure.h"

namespace vel {
namespace {

constexpr const char* kKey = "Software\\VelServer\\";
constexpr const char* kRegistration = "SYSTEM\\CurrentControlSet\\services\\VizAzozora\\";

// The fakes and the monitor over them; one per table row, so rows do not share state.
class MonitorRig {
 public:
  MonitorRig() { registry.keys[kKey]; }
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

class StatusMonitorTest : public ::testing::Test, public MonitorRig {};

TEST(StatusMonitor, ServiceStateFromRegistrationAndManager) {
  enum class Registration { kNone, kKeyWithoutDisplayName, kEmptyDisplayName, kDisplayName };
  enum class SettingsAccess { kFull, kReadOnly, kNone };
  struct Row {
    const char* name;
    Registration registration = Registration::kDisplayName;
    std::optional<std::uint32_t> state = service_state::kRunning;  // empty: the query fails
    bool manager_opens = true;
    bool service_opens = true;
    SettingsAccess settings = SettingsAccess::kFull;
    const char* text = "Работает";
    int image = 1;
    bool manager_asked = true;
    const char* id_shown = "77";
  };
  const Row rows[] = {
      {.name = "no registration",
       .registration = Registration::kNone,
       .text = "Не установлен",
       .image = 0,
       .manager_asked = false},
      {.name = "registration without DisplayName",
       .registration = Registration::kKeyWithoutDisplayName,
       .text = "Не установлен",
       .image = 0,
       .manager_asked = false},
      {.name = "empty DisplayName",
       .registration = Registration::kEmptyDisplayName,
       .text = "Не установлен",
       .image = 0,
       .manager_asked = false},
      {.name = "running", .state = 4},
      {.name = "stopped", .state = 1, .text = "Остановлен", .image = 2},
      {.name = "start pending", .state = 2, .text = "Остановлен", .image = 2},
      {.name = "stop pending", .state = 3, .text = "Остановлен", .image = 2},
      {.name = "continue pending", .state = 5, .text = "Остановлен", .image = 2},
      {.name = "pause pending", .state = 6, .text = "Остановлен", .image = 2},
      {.name = "paused", .state = 7, .text = "Остановлен", .image = 2},
      {.name = "manager refused", .manager_opens = false, .text = "Остановлен", .image = 2},
      {.name = "service cannot be opened", .service_opens = false, .text = "Остановлен", .image = 2},
      {.name = "query fails", .state = std::nullopt, .text = "Остановлен", .image = 2},
      {.name = "settings key readable only", .settings = SettingsAccess::kReadOnly},
      {.name = "settings key refused", .settings = SettingsAccess::kNone, .id_shown = ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MonitorRig rig;
    rig.registry.SetString(kKey, "id", "77");
    switch (row.registration) {
      case Registration::kNone:
        break;
      case Registration::kKeyWithoutDisplayName:
        rig.registry.SetString(kRegistration, "ImagePath", "C:\\vel\\vel_service.exe");
        break;
      case Registration::kEmptyDisplayName:
        rig.Register("");
        break;
      case Registration::kDisplayName:
        rig.Register();
        break;
    }
    if (row.settings == SettingsAccess::kReadOnly) rig.registry.read_only_paths.insert(kKey);
    if (row.settings == SettingsAccess::kNone) rig.registry.refused_paths.insert(kKey);
    rig.services.manager_opens = row.manager_opens;
    rig.services.service_installed = row.service_opens;
    rig.services.statuses = {row.state ? std::optional(testing::Status(*row.state)) : std::nullopt};
    rig.Monitor().Refresh();
    EXPECT_EQ(rig.widgets.status.PanelText(1), row.text);
    EXPECT_EQ(rig.images, std::vector<int>{row.image});
    EXPECT_EQ(!rig.services.journal.empty(), row.manager_asked);
    EXPECT_EQ(rig.widgets.grid.cells[1][1], row.id_shown);
    EXPECT_EQ(rig.services.open_handles, 0);
    EXPECT_TRUE(rig.dialogs.shown.empty());
  }
}

TEST_F(StatusMonitorTest, RegistrationKeyIsOnlyOpenedForReading) {
  Register();
  Monitor().Refresh();
  int registration_opens = 0;
  for (const auto& [path, access] : registry.opens) {
    if (path != kRegistration) continue;
    ++registration_opens;
    EXPECT_EQ(access, RegistryAccess::kRead);
  }
  EXPECT_EQ(registration_opens, 1);
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");  // opened and read: the manager was asked
}

TEST_F(StatusMonitorTest, RowsAreWrittenByNumberAndVersionGoesToPanel3) {
  const char* values[] = {"id",          "path",           "service_path",  "record_cnt",  "record_time", "reload_spec",
                          "reload_rasp", "reload_user",    "user_cnt",      "query_time",  "query_in",    "error_msg",
                          "error_time",  "critical_error", "service_start", "service_stop"};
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
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"message", "Обновите клиент!\r\nСрочно.",
                                                          "ВАЖНО! Сообщение от vel_client (запись онлайн)"}}));
  EXPECT_EQ(value_while_open, "");
  EXPECT_EQ(registry.keys[kKey]["sysmessage"].data, "");
}

// Without write access the message cannot be emptied: it is shown once with the failure, not
// again at every tick; a different message is shown in its turn.
TEST_F(StatusMonitorTest, OneOffMessageOnAReadOnlyKeyIsShownOnceWithItsFailure) {
  registry.read_only_paths.insert(kKey);
  registry.SetString(kKey, "sysmessage", "Первое");
  auto tick = [&] {
    try {
      Monitor().Refresh();
      return std::string();
    } catch (const Failure& failure) {
      return std::string(failure.what());
    }
  };
  EXPECT_EQ(tick(), "Failed to set data for 'sysmessage'");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tick(), "");
  registry.SetString(kKey, "sysmessage", "Второе");
  EXPECT_EQ(tick(), "Failed to set data for 'sysmessage'");
  EXPECT_EQ(tick(), "");
  EXPECT_EQ(dialogs.Texts("message"), (std::vector<std::string>{"Первое", "Второе"}));
  EXPECT_EQ(registry.keys[kKey]["sysmessage"].data, "Второе");
}

}  // namespace
}  // namespace vel
