/*
 * Tests drive the main window through a FormEnvironment built from in-memory registry, dialogs,
 * widgets, service manager and launcher. Each test seeds that state, runs FormCreate, then sends
 * component names through Dispatch and checks fields, grid cells, status panels, shown boxes,
 * registry reads and writes, and launched links. The fixture builds the window lazily on the first
 * Form() call, so client_, logon_tasks_ and start_hidden_ must be set before then. Start-up reads
 * the fields, refreshes the status grid, then writes and reads back a "test" value as a probe of
 * write access; a failed refresh skips the probe.
 */
#include "main/tform1.h"

#include <gtest/gtest.h>

#include "fakes/fake_dialogs.h"
#include "fakes/fake_launcher.h"
#include "fakes/fake_logon_tasks.h"
#include "fakes/fake_registry.h"
#include "fakes/fake_widgets.h"
#include "fakes/scripted_service_manager.h"
#include "platform/failure.h"
#include "support/test_server.h"

namespace vel {
namespace {

using namespace std::chrono_literals;

constexpr const char* kKey = "Software\\VelServer\\";

class TForm1Test : public ::testing::Test {
 protected:
  TForm1& Form() {
    if (!form_) {
      FormEnvironment environment{
          registry, dialogs, widgets, services, launcher, "C:\\Clinic\\vel_client.exe", [] { return 123456u; },
          {},       client_};
      // Set after the aggregate so tests can change these fields right up to the first Form()
      // call.
      environment.logon_tasks = logon_tasks_;
      environment.start_hidden = start_hidden_;
      form_ = std::make_unique<TForm1>(std::move(environment));
    }
    return *form_;
  }
  void Create() { Form().FormCreate(); }

  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  http::HttpClient* client_ = nullptr;  // the form's own when null
  LogonTasks* logon_tasks_ = nullptr;
  bool start_hidden_ = false;

 private:
  std::unique_ptr<TForm1> form_;
};

TEST_F(TForm1Test, StartUpFillsTheFieldsFromTheirValues) {
  const std::pair<const char*, const char*> rows[] = {
      {"id", "Edit1"},          {"pass", "Edit2"},       {"path", "Edit10"},      {"proxy", "Edit12"},
      {"proxylogin", "Edit13"}, {"proxypass", "Edit14"}, {"proxyport", "Edit15"},
  };
  // Each value embeds its own name, so a field filled from the wrong value would fail its row.
  for (const auto& [value, field] : rows) registry.SetString(kKey, value, std::string("value of ") + value);
  registry.SetString(kKey, "vipnet_ip", "10.1.1.1");
  Create();
  for (const auto& [value, field] : rows) {
    SCOPED_TRACE(field);
    EXPECT_EQ(widgets.fields.at(field).text, std::string("value of ") + value);
  }
  EXPECT_EQ(widgets.fields.at("Edit3").text, "");  // the VPN field stays empty
  // The caption's "13" matches the ver=13 in the portal link test.
  EXPECT_EQ(widgets.window.caption, "Запись на прием к врачу вер.:13");
  EXPECT_EQ(widgets.pages.current, 0);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TForm1Test, StartUpReadsFieldsThenRefreshesThenProbes) {
  registry.SetString(kKey, "id", "77");
  registry.SetString(kKey, "version", "5");
  Create();
  const std::vector<std::string> fields = {"id", "pass", "path", "proxy", "proxylogin", "proxypass", "proxyport"};
  // The log must hold at least the seven field reads, the first status read and the probe's
  // read-back.
  ASSERT_GE(registry.reads.size(), fields.size() + 2);
  EXPECT_EQ(std::vector<std::string>(registry.reads.begin(), registry.reads.begin() + fields.size()), fields);
  EXPECT_EQ(registry.reads[fields.size()], "id");  // first status row
  EXPECT_EQ(registry.reads.back(), "test");        // the probe reads back last
  EXPECT_EQ(widgets.grid.cells[1][1], "77");
  EXPECT_EQ(widgets.status.PanelText(3), "5");
  EXPECT_EQ(registry.keys[kKey]["test"].data, "123456");
}

TEST_F(TForm1Test, NewMachineGetsTheKeyCreatedAndEmptyFields) {
  Create();
  EXPECT_TRUE(registry.keys.contains(kKey));
  EXPECT_EQ(widgets.fields.at("Edit1").text, "");
  // All sixteen value cells of the status grid are empty on a machine with no saved values.
  for (int row = 1; row <= 16; ++row) EXPECT_EQ(widgets.grid.cells[row][1], "");
  EXPECT_EQ(registry.keys[kKey]["test"].data, "123456");
}

TEST_F(TForm1Test, KeyWithoutRightsShowsTheWriteFailureAndTheWindowStillComesUp) {
  registry.refused_paths.insert(kKey);
  Create();
  EXPECT_EQ(
      dialogs.shown,
      (std::vector<fakes::ShownBox>{{"error", WithAdministratorRightsLine("Failed to set data for 'test'"), ""}}));
  EXPECT_EQ(widgets.window.caption, "Запись на прием к врачу вер.:13");
  // The timer goes on after the failed creation.
  widgets.status.panels.erase(1);
  Form().Dispatch("Timer1");
  EXPECT_EQ(widgets.status.PanelText(1), "Не установлен");
  // No second box appears from the timer.
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(TForm1Test, KeyReadableWithoutFullAccessShowsEverythingAndRefusesSaving) {
  registry.SetString(kKey, "id", "77");
  registry.SetString(kKey, "proxy", "10.0.0.5");
  registry.SetString(kKey, "record_cnt", "12");
  registry.SetString(kKey, "log_zapis", "1\r\n2");
  registry.read_only_paths.insert(kKey);
  Create();
  // At start the probe's write is refused, and the operator learns why.
  EXPECT_EQ(
      dialogs.shown,
      (std::vector<fakes::ShownBox>{{"error", WithAdministratorRightsLine("Failed to set data for 'test'"), ""}}));
  EXPECT_EQ(widgets.fields.at("Edit1").text, "77");
  EXPECT_EQ(widgets.fields.at("Edit12").text, "10.0.0.5");
  EXPECT_EQ(widgets.grid.cells[1][1], "77");
  EXPECT_EQ(widgets.grid.cells[4][1], "12");
  // N18 shows log_zapis from a read-only key, so reading never needs write access.
  Form().Dispatch("N18");
  EXPECT_EQ(widgets.memo.text, "1\r\n2");
  dialogs.shown.clear();
  widgets.fields.at("Edit1").text = "78";
  Form().Dispatch("BitBtn1");  // stops at its first write, before any request
  EXPECT_EQ(dialogs.shown,
            (std::vector<fakes::ShownBox>{{"error", WithAdministratorRightsLine("Failed to set data for 'id'"), ""}}));
  // The refused write to "id" stops the save before "pass" is written, and the stored id keeps its
  // old value.
  EXPECT_TRUE(registry.writes.empty());
  EXPECT_EQ(registry.keys.at(kKey).at("id").data, "77");
}

TEST_F(TForm1Test, FailureInTheStartUpRefreshSkipsTheProbe) {
  // A DWORD where the refresh reads record_cnt fails it with the type error, and no probe value is
  // written afterwards.
  registry.keys[kKey]["record_cnt"] = {reg_type::kDword, std::string("\x01\0\0\0", 4)};
  Create();
  EXPECT_EQ(dialogs.Texts("error"), std::vector<std::string>{"Invalid data type for 'record_cnt'"});
  EXPECT_FALSE(registry.keys[kKey].contains("test"));
  EXPECT_EQ(widgets.fields.at("Edit1").text, "");  // fields were filled before the refresh
}

TEST_F(TForm1Test, ToggleHidesThenShowsOnTopAndMovesToTheCorner) {
  Create();
  // With this work area the window moves to 1440,619 and ends at 1910,1030. That is 10 pixels in
  // from the right and bottom edges, for a window 470 wide and 411 high.
  widgets.window.work_area = {0, 0, 1920, 1040};
  Form().Dispatch("trayico");
  EXPECT_TRUE(Form().Hidden());
  // Hiding still moves the window, so the next show starts from the corner.
  EXPECT_EQ(widgets.window.log, (std::vector<std::string>{"hide", "move 1440,619"}));
  widgets.window.log.clear();
  Form().Dispatch("trayico");
  EXPECT_FALSE(Form().Hidden());
  EXPECT_EQ(widgets.window.log, (std::vector<std::string>{"show", "on top", "move 1440,619"}));
  EXPECT_EQ(widgets.window.bounds.right, 1910);
  EXPECT_EQ(widgets.window.bounds.bottom, 1030);
}

// Started with /tray: nothing is shown until the icon's click, which shows the window as after a hide.
TEST_F(TForm1Test, AHiddenStartWaitsForTheIconsClick) {
  start_hidden_ = true;
  // The window begins invisible and must stay that way through a timer tick until the icon is
  // clicked.
  widgets.window.visible = false;
  Create();
  EXPECT_TRUE(Form().Hidden());
  EXPECT_TRUE(widgets.window.log.empty());
  Form().Dispatch("Timer1");
  EXPECT_FALSE(widgets.window.visible);
  Form().Dispatch("trayico");
  EXPECT_FALSE(Form().Hidden());
  EXPECT_TRUE(widgets.window.visible);
  EXPECT_EQ(widgets.window.log, (std::vector<std::string>{"show", "on top", "move 800,563"}));
}

// Both items, in "Меню" and in the icon's menu, check and toggle the same task.
TEST_F(TForm1Test, TheLogonItemsFollowTheTask) {
  fakes::FakeLogonTasks tasks;
  logon_tasks_ = &tasks;
  Create();
  // Both menu items are run in turn. Each one checks both items and creates one task, then
  // unchecks both and removes it.
  for (const char* item : {"N41", "N42"}) {
    SCOPED_TRACE(item);
    EXPECT_FALSE(Form().Checked(item));
    Form().Dispatch(item);
    EXPECT_TRUE(Form().Checked("N41"));
    EXPECT_TRUE(Form().Checked("N42"));
    ASSERT_EQ(tasks.tasks.size(), 1u);
    // The task's command is the program path the environment names.
    EXPECT_NE(tasks.tasks.begin()->second.find("<Command>C:\\Clinic\\vel_client.exe</Command>"), std::string::npos);
    Form().Dispatch(item);
    EXPECT_FALSE(Form().Checked("N41"));
    EXPECT_TRUE(tasks.tasks.empty());
  }
  EXPECT_FALSE(Form().Checked("N11"));  // no other item checks
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(TForm1Test, ALogonTaskRefusedForRightsSaysWhatToDo) {
  fakes::FakeLogonTasks tasks;
  tasks.refuse_for_rights = true;
  logon_tasks_ = &tasks;
  Create();
  Form().Dispatch("N42");
  EXPECT_EQ(dialogs.shown,
            (std::vector<fakes::ShownBox>{{"error", WithAdministratorRightsLine("Не удалось записать задачу."), ""}}));
  // Once task reads are refused, the item shows unchecked and no second box appears.
  tasks.refuse_reads = true;
  EXPECT_FALSE(Form().Checked("N41"));  // an unreadable state shows unchecked, without a box
  EXPECT_EQ(dialogs.shown.size(), 1u);
}

TEST_F(TForm1Test, CloseBoxOnlyHidesAndExitEndsEvenWhenHidden) {
  Create();
  // The close box answers false and only hides the window.
  EXPECT_FALSE(Form().FormCloseQuery());
  EXPECT_TRUE(Form().Hidden());
  EXPECT_FALSE(widgets.window.visible);
  Form().Dispatch("N20");  // "Выход" in the icon's menu while hidden
  EXPECT_TRUE(Form().ExitRequested());
  EXPECT_EQ(widgets.window.close_requests, 1);
  // Once exit is requested the close is allowed, yet FormCloseQuery still toggles the window once
  // more.
  EXPECT_TRUE(Form().FormCloseQuery());
  EXPECT_FALSE(Form().Hidden());  // the close still toggles once more
}

TEST_F(TForm1Test, MainMenuExitAsksTheWindowToClose) {
  Create();
  Form().Dispatch("N11");
  EXPECT_EQ(widgets.window.close_requests, 1);
  EXPECT_TRUE(Form().FormCloseQuery());
}

TEST_F(TForm1Test, PageItemsAndCloseButtons) {
  Create();
  // Each page item is followed by a close button, and every close button returns to page 0.
  const std::pair<const char*, int> rows[] = {
      {"N23", 1}, {"BitBtn2", 0}, {"N32", 3}, {"SpeedButton6", 0}, {"N12", 2}, {"N16", 0},
  };
  for (const auto& [component, page] : rows) {
    SCOPED_TRACE(component);
    Form().Dispatch(component);
    EXPECT_EQ(widgets.pages.current, page);
  }
}

TEST_F(TForm1Test, LogItemsShowTheirLogAsOneAddition) {
  const std::pair<const char*, const char*> rows[] = {
      {"N15", "log_global"}, {"N14", "log_system"}, {"SQL1", "log_sql"},
      {"N17", "log_login"},  {"N18", "log_zapis"},  {"N19", "log_delete"},
  };
  // Each log's text starts with its own value name, so a wrong log shows in its row.
  for (const auto& [item, value] : rows) registry.SetString(kKey, value, std::string(value) + " 1\r\n2");
  Create();
  for (const auto& [item, value] : rows) {
    SCOPED_TRACE(item);
    // The memo is preset with other text and its append count is reset, so each row shows its log
    // replaces the memo in a single append and moves to page 4.
    widgets.memo.text = "typed by the operator";
    widgets.memo.appends = 0;
    widgets.pages.current = 0;
    Form().Dispatch(item);
    EXPECT_EQ(widgets.pages.current, 4);
    EXPECT_EQ(widgets.memo.text, std::string(value) + " 1\r\n2");
    EXPECT_EQ(widgets.memo.appends, 1);
  }
}

TEST_F(TForm1Test, ServiceMenuItemsControlTheServiceAndRefresh) {
  // The refreshes read the service's display name from this value.
  registry.SetString("SYSTEM\\CurrentControlSet\\services\\VizAzozora\\", "DisplayName", "velservice");
  Create();
  // The service is already running: the manager refuses the start.
  services.start_accepted = false;
  // A running status makes the refused start read as a start error. The message comes first, then
  // the refresh puts "Работает" into panel 1, which was cleared beforehand.
  services.statuses = {testing::Status(4)};
  widgets.status.panels[1] = "";
  Form().Dispatch("N4");
  EXPECT_EQ(dialogs.Texts("information"), std::vector<std::string>{"Ошибка запуска службы"});
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");  // refreshed after the message

  dialogs.shown.clear();
  services.control_reply = {true, testing::Status(3)};
  // Statuses are answered in order across queries; the last one, stopped, is what the refresh
  // after the stop shows.
  services.statuses = {testing::Status(3, 1), testing::Status(1)};
  Form().Dispatch("N5");
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");

  // Stopped again, then the start is refused: the failure is named, not a restart.
  services.start_accepted = false;
  Form().Dispatch("N6");
  EXPECT_EQ(dialogs.Texts("information"), std::vector<std::string>{"Ошибка запуска службы"});
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");

  dialogs.shown.clear();
  services.start_accepted = true;
  services.queries = 0;
  // The restart reads stopped, then start pending, then running. The counter is reset so the list
  // is read from its start, and only then does the restart report success.
  services.statuses = {testing::Status(1), testing::Status(2, 1), testing::Status(4)};
  Form().Dispatch("N6");
  EXPECT_EQ(dialogs.Texts("information"), std::vector<std::string>{"Служба перезапущена"});
  EXPECT_EQ(widgets.status.PanelText(1), "Работает");
}

// The balloons through the form's own refreshes: a fall seen by the timer is told, the
// operator's own stop is not, and a critical error is told during the quiet that follows it.
TEST(TForm1Balloons, FallFromOutsideOnlyAndNewCriticalError) {
  fakes::FakeRegistry registry;
  fakes::FakeDialogs dialogs;
  fakes::FakeFormWidgets widgets;
  testing::ScriptedServiceManager services;
  fakes::FakeLauncher launcher;
  std::vector<std::pair<std::string, std::string>> balloons;
  std::uint32_t state = 4;
  // The status is read through a reference, so changing state between ticks changes what every
  // later query answers.
  services.status_at = [&state](std::size_t) { return std::optional<ServiceStatus>(testing::Status(state)); };
  registry.SetString("SYSTEM\\CurrentControlSet\\services\\VizAzozora\\", "DisplayName", "velservice");
  FormEnvironment environment{registry, dialogs, widgets, services, launcher, "C:\\vel_client.exe"};
  environment.show_balloon = [&balloons](const std::string& title, const std::string& text) {
    balloons.emplace_back(title, text);
  };
  environment.time_of_day = [] { return "09:15:00"; };
  TForm1 form(std::move(environment));
  form.FormCreate();
  form.Dispatch("Timer1");
  EXPECT_TRUE(balloons.empty());

  state = 1;  // stopped from outside
  form.Dispatch("Timer1");
  // Two ticks after a fall from outside give one balloon, stamped with the fixed time of day.
  form.Dispatch("Timer1");
  EXPECT_EQ(balloons,
            (std::vector<std::pair<std::string, std::string>>{{"Запись на прием", "Служба остановлена 09:15:00"}}));

  balloons.clear();
  state = 4;
  form.Dispatch("Timer1");
  services.control_reply = {true, testing::Status(1)};
  state = 1;
  // A stop through the menu is the operator's own, so the next tick raises no balloon.
  form.Dispatch("N5");
  form.Dispatch("Timer1");
  EXPECT_TRUE(balloons.empty());
  EXPECT_EQ(widgets.status.PanelText(1), "Остановлен");

  registry.SetString(kKey, "critical_error", "Нет связи с базой");
  form.Dispatch("Timer1");
  // The new critical error arrives while the service stays stopped, and two ticks again raise
  // exactly one balloon.
  form.Dispatch("Timer1");
  EXPECT_EQ(balloons, (std::vector<std::pair<std::string, std::string>>{{"Запись на прием", "Нет связи с базой"}}));
}

TEST_F(TForm1Test, CheckSavesCodeThenPasswordEvenWhenTheEndpointCannotBeReached) {
  http::HttpClient client({2000ms, 2000ms, 300ms});
  // The proxy points at an unused port, so the check's request is refused after both values are
  // saved.
  client.SetProxy({"127.0.0.1", testing::TestServer::UnusedPort(), false, "", ""});
  client_ = &client;
  Create();
  // Clearing the writes drops the start-up probe, leaving only what the check itself saves.
  registry.writes.clear();
  widgets.fields.at("Edit1").text = "Клиника 7";
  widgets.fields.at("Edit2").text = "пароль 1";
  Form().Dispatch("BitBtn1");
  EXPECT_EQ(registry.writes,
            (std::vector<std::pair<std::string, std::string>>{{"id", "Клиника 7"}, {"pass", "пароль 1"}}));
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, "error");
  EXPECT_EQ(dialogs.shown[0].text.rfind("Socket Error # 10061\r\n", 0), 0u) << dialogs.shown[0].text;
}

TEST_F(TForm1Test, CheckShowsTheEndpointsVerdict) {
  testing::TestServer endpoint([](testing::ServerConnection& c, int) {
    std::string request;
    while (!(request = c.ReadRequest()).empty()) {
      // "good " with its trailing space matches only when the password is the whole pass value,
      // immediately before the request line's protocol.
      c.Send(testing::Answer("HTTP/1.1 200 OK", request.find("pass=good ") != std::string::npos ? "1" : "0"));
    }
  });
  http::HttpClient client({2000ms, 2000ms, 300ms});
  client.SetProxy({"127.0.0.1", endpoint.Port(), false, "", ""});
  client_ = &client;
  Create();
  const struct {
    const char* password;
    const char* shown;
  } rows[] = {
      {"good", "Авторизация прошла успешно!"},
      {"bad", "Ошибка авторизации, проверьте код клиента либо пароль!0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.password);
    dialogs.shown.clear();
    widgets.fields.at("Edit1").text = "12";
    widgets.fields.at("Edit2").text = row.password;
    Form().Dispatch("BitBtn1");
    EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", row.shown, ""}}));
    // The password is saved in both rows, whatever the server answers.
    EXPECT_EQ(registry.keys.at(kKey).at("pass").data, row.password);
  }
  const auto requests = endpoint.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The request goes to the endpoint as a proxy, in absolute form naming the login address, with
  // the id and password as typed.
  EXPECT_EQ(requests[1].rfind("GET http://127.0.0.1:18080/velic/server.php?mode=login&id=12&pass=bad HTTP/1.1\r\n", 0),
            0u)
      << requests[1];
}

TEST_F(TForm1Test, PortalLinksOpenTheBrowserWithTheFieldsAsTyped) {
  Create();
  widgets.fields.at("Edit1").text = "77 01";
  widgets.fields.at("Edit2").text = "a&b";
  registry.writes.clear();
  Form().Dispatch("N13");
  // Fields go into the links percent-encoded: "77 01" becomes 77%2001 and "a&b" becomes a%26b.
  Form().Dispatch("Norla1");
  // This build's portal is the loopback demo server (CMakePresets.json).
  EXPECT_EQ(launcher.opened, (std::vector<std::string>{
                                 "http://127.0.0.1:18082/com/veladmin/index.php?id=77%2001&pass=a%26b&ver=13",
                                 "http://127.0.0.1:18082/online/vel?obj=77%2001",
                             }));
  EXPECT_TRUE(registry.writes.empty());  // links save nothing
}

TEST_F(TForm1Test, PathItemShowsTheProgramPath) {
  Create();
  Form().Dispatch("N34");
  // The box shows the program path given in the environment.
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", "C:\\Clinic\\vel_client.exe", ""}}));
}

}  // namespace
}  // namespace vel
