#include "main/status_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
  // Ends the monitor as the window's end does; what it kept is closed.
  void EndMonitor() { monitor_.reset(); }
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
    EXPECT_EQ(rig.services.open_service_handles, 0);
    EXPECT_TRUE(rig.dialogs.shown.empty());
    rig.EndMonitor();
    EXPECT_EQ(rig.services.open_handles, 0);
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
  widgets.grid.cells[3][0] = "Число пациентов";  // the names do not steer where a value goes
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

// The message is read again right before its box, and that text is the one shown: the service may
// rewrite or empty it after the tick first read it.
TEST_F(StatusMonitorTest, OneOffMessageShowsItsSecondRead) {
  struct Row {
    const char* name;
    const char* meanwhile;
    std::vector<std::string> shown;
  };
  const Row rows[] = {
      {"rewritten", "Второе", {"Второе"}},
      {"emptied", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MonitorRig rig;
    rig.registry.SetString(kKey, "sysmessage", "Первое");
    int message_reads = 0;
    rig.registry.after_read = [&](const std::string& name) {
      if (name == "sysmessage" && ++message_reads == 1) rig.registry.SetString(kKey, "sysmessage", row.meanwhile);
    };
    rig.Monitor().Refresh();
    EXPECT_EQ(rig.dialogs.Texts("message"), row.shown);
    EXPECT_EQ(message_reads, 2);
    EXPECT_EQ(rig.registry.keys[kKey]["sysmessage"].data, "");
    rig.Monitor().Refresh();
    EXPECT_EQ(rig.dialogs.Texts("message"), row.shown);
  }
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

// With the key watched, a tick reads the settings key's values only after it changed, and the
// window shows what a full read would.
class WatchedKeyTest : public StatusMonitorTest {
 protected:
  WatchedKeyTest() {
    registry.notifies = true;
    Register();
    services.statuses = {testing::Status(service_state::kRunning)};
    registry.SetString(kKey, "id", "1");
    registry.SetString(kKey, "version", "27");
  }
  // The settings key's values read by one tick (the registration key is read at every tick).
  std::vector<std::string> SettingsReadsOfATick() {
    const std::size_t before = registry.reads.size();
    Monitor().Refresh();
    std::vector<std::string> read(registry.reads.begin() + static_cast<std::ptrdiff_t>(before), registry.reads.end());
    std::erase(read, "DisplayName");
    return read;
  }
  std::string Failing() {
    try {
      Monitor().Refresh();
      return {};
    } catch (const Failure& failure) {
      return failure.what();
    }
  }
};

TEST_F(WatchedKeyTest, AnUnchangedKeyIsNotReadAgainAndTheWindowStaysAsItWas) {
  EXPECT_EQ(SettingsReadsOfATick().size(), 19u);  // 16 rows, version, critical error, message
  EXPECT_TRUE(SettingsReadsOfATick().empty());
  EXPECT_TRUE(SettingsReadsOfATick().empty());
  EXPECT_EQ(widgets.grid.cells[1][1], "1");
  EXPECT_EQ(widgets.status.PanelText(3), "27");
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");
  EXPECT_EQ(images, (std::vector<int>{1, 1, 1}));
}

TEST_F(WatchedKeyTest, AValueChangedTwiceBetweenTwoTicksShowsItsLastText) {
  Monitor().Refresh();
  registry.SetString(kKey, "id", "2");
  registry.SetString(kKey, "id", "3");
  registry.SetString(kKey, "version", "28");
  Monitor().Refresh();
  EXPECT_EQ(widgets.grid.cells[1][1], "3");
  EXPECT_EQ(widgets.status.PanelText(3), "28");
  registry.SetString(kKey, "id", "4");
  registry.SetString(kKey, "id", "3");  // back to what is shown: still read, still right
  Monitor().Refresh();
  EXPECT_EQ(widgets.grid.cells[1][1], "3");
}

// The watch is armed again before the values are read: a value the service writes while the tick
// reads the key is shown at the next tick, not lost until some later change.
TEST_F(WatchedKeyTest, AChangeWhileTheTickReadsShowsAtTheNextTick) {
  registry.after_read = [this](const std::string& name) {
    if (name == "path") {
      registry.after_read = nullptr;
      registry.SetString(kKey, "id", "written meanwhile");
    }
  };
  Monitor().Refresh();
  EXPECT_EQ(widgets.grid.cells[1][1], "1");  // read before the write
  Monitor().Refresh();
  EXPECT_EQ(widgets.grid.cells[1][1], "written meanwhile");
}

// A full refresh writes every row at every tick: a cell changed behind the monitor's back gets its
// value back although the key did not change.
TEST_F(WatchedKeyTest, ACellChangedInTheWindowGetsItsValueBackWithTheKeyUnchanged) {
  Monitor().Refresh();
  widgets.grid.cells[1][1] = "Число пациентов";
  widgets.status.SetPanelText(3, "");
  EXPECT_TRUE(SettingsReadsOfATick().empty());
  EXPECT_EQ(widgets.grid.cells[1][1], "1");
  EXPECT_EQ(widgets.status.PanelText(3), "27");
}

// A value that cannot be read fails every tick, as it does when every tick reads the key.
TEST_F(WatchedKeyTest, AFailedReadIsReadAndFailsAgainAtTheNextTick) {
  registry.keys[kKey]["record_cnt"] = {reg_type::kDword, std::string("\x02\0\0\0", 4)};
  registry.Touch(kKey);
  for (int tick = 0; tick < 3; ++tick) {
    EXPECT_EQ(Failing(), "Invalid data type for 'record_cnt'") << tick;
    EXPECT_EQ(widgets.grid.cells[1][1], "1");
  }
  registry.SetString(kKey, "record_cnt", "5");
  EXPECT_EQ(Failing(), "");
  EXPECT_EQ(widgets.grid.cells[4][1], "5");
}

TEST_F(WatchedKeyTest, TheOneOffMessageIsShownOnceAndTheSameTextAgainWhenTheServiceWritesItAgain) {
  registry.SetString(kKey, "sysmessage", "Обновите клиент!");
  for (int tick = 0; tick < 3; ++tick) Monitor().Refresh();
  EXPECT_EQ(dialogs.Texts("message"), (std::vector<std::string>{"Обновите клиент!"}));
  EXPECT_EQ(registry.keys[kKey]["sysmessage"].data, "");
  registry.SetString(kKey, "sysmessage", "Обновите клиент!");
  Monitor().Refresh();
  Monitor().Refresh();
  EXPECT_EQ(dialogs.Texts("message"), (std::vector<std::string>{"Обновите клиент!", "Обновите клиент!"}));
}

// The settings key's watch says nothing about the service: its registration and the manager are
// asked at every tick, so a service installed, removed or registered again between two ticks
// shows at once.
TEST_F(WatchedKeyTest, AServiceInstalledRemovedOrRegisteredAgainShowsAtTheNextTick) {
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");
  registry.keys.erase(kRegistration);
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Не установлен");
  Register();
  services.statuses = {testing::Status(service_state::kStopped)};
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");
  EXPECT_EQ(images, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(services.open_service_handles, 0);
  EndMonitor();
  EXPECT_EQ(services.open_handles, 0);
}

// The registration key stays open: a quiet tick reads its display name and opens nothing. A key
// deleted, or deleted and made anew, fails on the old handle and is opened again at once, so the
// tick shows what a fresh open would.
TEST_F(WatchedKeyTest, TheRegistrationKeyIsKeptOpenAndOpenedAgainOnlyWhenItWasDeleted) {
  const auto opens_of_registration = [&] {
    return std::count_if(registry.opens.begin(), registry.opens.end(),
                         [](const auto& open) { return open.first == kRegistration; });
  };
  const auto display_name_reads = [&] {
    return std::count(registry.reads.begin(), registry.reads.end(), "DisplayName");
  };
  struct Step {
    const char* name;
    std::function<void()> change;
    const char* shown;
    long opens;  // of the registration key, during the tick
    long reads;  // of its display name, during the tick
  };
  const Step steps[] = {
      {"quiet", [] {}, "Работает", 0, 1},
      {"registered again with another name",
       [&] {
         registry.keys.erase(kRegistration);
         Register("Запись на прием (новая служба)");
       },
       "Работает", 1, 2},
      {"quiet after", [] {}, "Работает", 0, 1},
      {"display name emptied", [&] { registry.SetString(kRegistration, "DisplayName", ""); }, "Не установлен", 1, 2},
      {"display name back", [&] { Register(); }, "Работает", 0, 1},
      {"deleted", [&] { registry.keys.erase(kRegistration); }, "Не установлен", 1, 1},
      {"still deleted", [] {}, "Не установлен", 1, 0},
      {"registered again", [&] { Register(); }, "Работает", 1, 1},
  };
  Monitor().Refresh();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    const auto opens = opens_of_registration();
    const auto reads = display_name_reads();
    Monitor().Refresh();
    EXPECT_EQ(widgets.status.PanelText(1), step.shown);
    EXPECT_EQ(opens_of_registration() - opens, step.opens);
    EXPECT_EQ(display_name_reads() - reads, step.reads);
  }
}

// With the service running and watched, a quiet tick opens nothing, asks the manager nothing and
// reads one value (the registration's display name); what the watch reports shows at once.
TEST_F(WatchedKeyTest, AQuietTickWithTheServiceWatchedAsksOnlyForTheDisplayName) {
  services.watchable = true;
  services.watched_state = service_state::kRunning;
  Monitor().Refresh();
  services.journal.clear();
  const std::size_t opens = registry.opens.size();
  for (int tick = 0; tick < 3; ++tick) {
    const std::size_t reads = registry.reads.size();
    Monitor().Refresh();
    EXPECT_EQ(
        std::vector<std::string>(registry.reads.begin() + static_cast<std::ptrdiff_t>(reads), registry.reads.end()),
        std::vector<std::string>{"DisplayName"});
  }
  EXPECT_EQ(registry.opens.size(), opens);
  EXPECT_TRUE(services.journal.empty());
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");
  services.watched_state = service_state::kStopPending;
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");
  EXPECT_TRUE(services.journal.empty());
  EXPECT_EQ(images, (std::vector<int>{1, 1, 1, 1, 2}));
  EndMonitor();
  EXPECT_EQ(services.open_watches, 0);
}

// A change the watch was never told of lasts on a tick, but not past the panel's own command on
// the service: the refresh after it asks the manager, and a stopped service is not watched.
TEST_F(WatchedKeyTest, TheRefreshAfterAServiceCommandAsksTheManagerNotTheWatch) {
  services.watchable = true;
  services.watched_state = service_state::kRunning;
  services.statuses = {testing::Status(service_state::kRunning)};
  Monitor().Refresh();
  ASSERT_EQ(services.open_watches, 1);
  services.statuses = {testing::Status(service_state::kStopped)};  // the watch missed the stop
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");
  Monitor().RefreshAfterServiceCommand();
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");
  EXPECT_EQ(services.open_watches, 0);
  services.statuses = {testing::Status(service_state::kRunning)};
  Monitor().RefreshAfterServiceCommand();
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");
  EXPECT_EQ(services.open_watches, 1);  // watched again once it runs
}

// The manager's handle is kept between ticks, the service's is not: a quiet tick opens the
// service, asks and closes it; a service removed and installed again in the manager shows at once.
TEST_F(WatchedKeyTest, AQuietTickAsksTheManagerOnItsKeptHandle) {
  Monitor().Refresh();
  services.journal.clear();
  Monitor().Refresh();
  EXPECT_EQ(services.journal, (std::vector<std::string>{"OpenService vizazozora 4", "Query", "Close service"}));
  services.service_installed = false;
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");
  services.service_installed = true;
  services.Restart();
  Monitor().Refresh();
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");
  EXPECT_EQ(images, (std::vector<int>{1, 1, 2, 1}));
  EXPECT_EQ(services.open_service_handles, 0);
}

}  // namespace
}  // namespace vel
