// While a command waits for a server, the window's messages come in through the client's wait:
// the timer goes on and the icon's click brings the window forward; every other command is
// refused then and never run later.
#include <gtest/gtest.h>

#include <chrono>

#include "fakes/fake_command_wait.h"
#include "main/layout.h"
#include "page_fixture.h"
#include "support/test_server.h"

namespace vel {
namespace {

using namespace std::chrono_literals;

// Each one would leave a trace: a page shown, the window closed or hidden, a script or program
// run, a box shown, a value saved, another request.
const char* const kRefused[] = {"N23",          "N16",     "N11",          "N20",          "N10",    "N34",
                                "SpeedButton1", "BitBtn9", "SpeedButton7", "SpeedButton4", "BitBtn1"};

class TransferWaitTest : public testing::PageTest {};

TEST_F(TransferWaitTest, OnlyTheTimerAndTheIconsClickRunWhileAServerTakesItsTime) {
  vel::testing::TestServer proxy([](vel::testing::ServerConnection& c, int) {
    while (!c.ReadRequest().empty()) {
      vel::testing::ServerConnection::Pause(300ms);  // the slow server itself
      c.Send(vel::testing::Answer("HTTP/1.1 200 OK", "ok"));
    }
  });
  http::HttpClient http({2000ms, 2000ms, 2000ms});
  fakes::FakeCommandWait wait;
  http.SetCommandWait(&wait);
  launcher.command_wait = &wait;
  client = &http;
  Form().Dispatch("N12");
  Field("Edit12") = "127.0.0.1";
  Field("Edit15") = std::to_string(proxy.Port());
  Form().Dispatch("trayico");  // hidden to the tray; the click during the wait brings it back
  ASSERT_TRUE(Form().Hidden());
  registry.writes.clear();

  int ticks = 0;
  wait.on_delivery = [&] {
    ++ticks;
    registry.SetString(testing::kSettingsKey, "record_cnt", std::to_string(ticks));
    Form().Dispatch("Timer1");
    EXPECT_EQ(widgets.grid.cells[4][1], std::to_string(ticks)) << "the timer did not tick";
    for (const char* command : kRefused) Form().Dispatch(command);
    EXPECT_FALSE(Form().FormCloseQuery());  // the close box too
    Form().Dispatch("trayico");
    EXPECT_FALSE(Form().Hidden());
    EXPECT_TRUE(widgets.window.visible);
    EXPECT_EQ(widgets.pages.current, page::kProxyVpn);
    EXPECT_TRUE(dialogs.shown.empty());
  };
  Form().Dispatch("SpeedButton4");
  wait.on_delivery = nullptr;
  Form().Dispatch("Timer1");  // what comes next: nothing held back runs now either

  EXPECT_GE(ticks, 3);  // the messages came in all through the server's pause
  EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", "Соединение успешно установлено!", ""}}));
  EXPECT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(widgets.pages.current, page::kProxyVpn);
  EXPECT_FALSE(Form().Hidden());
  EXPECT_FALSE(Form().ExitRequested());
  EXPECT_EQ(widgets.window.close_requests, 0);
  EXPECT_TRUE(launcher.programs.empty());
  EXPECT_TRUE(launcher.waited.empty());
  EXPECT_TRUE(launcher.hidden.empty());
  for (const auto& [name, text] : registry.writes) EXPECT_NE(name, "proxy");
  // Once the wait is over every command runs again.
  Form().Dispatch("N23");
  EXPECT_EQ(widgets.pages.current, page::kAuthorization);
}

}  // namespace
}  // namespace vel
