// The proxy half of page 2: what each button does to the fields, the key and the HTTP client.
#include "main/pages/proxy_page.h"

#include <gtest/gtest.h>

#include <chrono>

#include "page_fixture.h"
#include "support/test_server.h"

namespace vel {
namespace {

using namespace std::chrono_literals;
using Writes = std::vector<std::pair<std::string, std::string>>;

class ProxyPageTest : public testing::PageTest {};

TEST_F(ProxyPageTest, SaveDiscardAndClear) {
  struct Row {
    const char* name;
    const char* button;
    Writes writes;
    std::array<const char*, 5> fields;  // Edit12, Edit13, Edit14, Edit15, Edit3 afterwards
    int page;
  } rows[] = {
      {"\"Сохранить\" stores the four texts as they stand, not the coordinator",
       "SpeedButton1",
       {{"proxy", ""}, {"proxylogin", "оператор"}, {"proxypass", " p#1 "}, {"proxyport", "80x"}},
       {"", "оператор", " p#1 ", "80x", "10.9.9.9"},
       0},
      {"\"Закрыть\" puts back the stored values, the coordinator too",
       "SpeedButton2",
       {},
       {"proxy.clinic", "stored user", "stored pass", "3128", "10.0.0.1"},
       0},
      {"\"Удалить Proxy\" empties the four fields and writes nothing",
       "SpeedButton3",
       {},
       {"", "", "", "", "10.9.9.9"},
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Seeded again on each pass, because the Save row overwrites proxy with an empty text that the
    // Close row would otherwise reload.
    registry.SetString(testing::kSettingsKey, "proxy", "proxy.clinic");
    registry.SetString(testing::kSettingsKey, "proxylogin", "stored user");
    registry.SetString(testing::kSettingsKey, "proxypass", "stored pass");
    registry.SetString(testing::kSettingsKey, "proxyport", "3128");
    registry.SetString(testing::kSettingsKey, "vipnet_ip", "10.0.0.1");
    Form().Dispatch("N12");
    // Cleared after N12, so the compared writes are only the button's.
    registry.writes.clear();
    Field("Edit12") = "";
    Field("Edit13") = "оператор";
    Field("Edit14") = " p#1 ";
    Field("Edit15") = "80x";
    Field("Edit3") = "10.9.9.9";
    Form().Dispatch(row.button);
    EXPECT_EQ(registry.writes, row.writes);
    const char* names[] = {"Edit12", "Edit13", "Edit14", "Edit15", "Edit3"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Field(names[i]), row.fields[i]) << names[i];
    EXPECT_EQ(widgets.pages.current, row.page);
    // No box even for the unparsable port 80x: saving does not check it.
    EXPECT_TRUE(dialogs.shown.empty());
  }
}

// The rows trace the order inside ApplyProxyFields. An empty host touches only basic_auth.
// Otherwise host, user and password are set first and then the port is parsed, so a bad port such
// as 80x, 70000 or -1 throws after those three are in place, while port and basic_auth keep their
// earlier 8080 and false. An empty port keeps the previous port, which is 0 on a new client, and
// 65535 is accepted.
TEST(ApplyProxyFields, OrderAndWhatAnEmptyFieldKeeps) {
  const http::ProxySettings earlier{"old.proxy", 8080, false, "old user", "old pass"};
  struct Row {
    const char* name;
    http::ProxySettings before;
    ProxyFieldTexts fields;
    http::ProxySettings after;
    const char* failure;  // nullptr: applied without one
  } rows[] = {
      {"all four applied, authentication on",
       {},
       {"10.0.0.5", "u", "p", "3128"},
       {"10.0.0.5", 3128, true, "u", "p"},
       nullptr},
      {"empty host only turns authentication off",
       {"old.proxy", 8080, true, "old user", "old pass"},
       {"", "u", "p", "3128"},
       {"old.proxy", 8080, false, "old user", "old pass"},
       nullptr},
      {"empty port keeps the previous one",
       earlier,
       {"new.proxy", "u", "p", ""},
       {"new.proxy", 8080, true, "u", "p"},
       nullptr},
      {"empty port at first is 0", {}, {"new.proxy", "u", "p", ""}, {"new.proxy", 0, true, "u", "p"}, nullptr},
      {"port 0 and the highest port",
       earlier,
       {"new.proxy", "", "", "65535"},
       {"new.proxy", 65535, true, "", ""},
       nullptr},
      {"not a number: host, user and password already applied",
       earlier,
       {"new.proxy", "u", "p", "80x"},
       {"new.proxy", 8080, false, "u", "p"},
       "'80x' is not a valid integer value"},
      {"beyond the last port",
       earlier,
       {"new.proxy", "u", "p", "70000"},
       {"new.proxy", 8080, false, "u", "p"},
       "Неверный порт proxy: 70000"},
      {"negative",
       earlier,
       {"new.proxy", "u", "p", "-1"},
       {"new.proxy", 8080, false, "u", "p"},
       "Неверный порт proxy: -1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new client for each row, so no proxy state carries over from the row before; SetProxy
    // gives the starting settings.
    http::HttpClient client;
    client.SetProxy(row.before);
    std::string failure;
    try {
      ApplyProxyFields(client, row.fields);
    } catch (const Failure& f) {
      failure = f.what();
    }
    EXPECT_EQ(failure, row.failure ? row.failure : "");
    const http::ProxySettings& now = client.Proxy();
    EXPECT_EQ(now.host, row.after.host);
    EXPECT_EQ(now.port, row.after.port);
    EXPECT_EQ(now.basic_auth, row.after.basic_auth);
    EXPECT_EQ(now.user, row.after.user);
    EXPECT_EQ(now.password, row.after.password);
  }
}

// The loopback server plays the proxy: it sees the request as a proxy would.
TEST_F(ProxyPageTest, ConnectionTestThroughTheProxyShowsTheAnswersVerdict) {
  using testing::Answer;
  // Acts as the proxy. It reads requests until it gets an empty one and answers 1 only when the
  // request carries that fixed Basic credential, so the verdict box shows which password was sent.
  testing::TestServer proxy([](testing::ServerConnection& c, int) {
    std::string request;
    while (!(request = c.ReadRequest()).empty()) {
      c.Send(Answer("HTTP/1.1 200 OK", request.find("Basic 6uvo7ejq4Drv4PDu6/w=") != std::string::npos ? "1" : ""));
    }
  });
  http::HttpClient http({2000ms, 2000ms, 300ms});
  // Set before the first Form() call, which copies the pointer.
  client = &http;
  Form().Dispatch("N12");
  const struct {
    const char* password;
    const char* shown;
  } rows[] = {{"пароль", "Соединение успешно установлено!"}, {"другой", "Ошибка подключения"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.password);
    dialogs.shown.clear();
    Field("Edit12") = "127.0.0.1";
    Field("Edit13") = "клиника";
    Field("Edit14") = row.password;
    Field("Edit15") = std::to_string(proxy.Port());
    Form().Dispatch("SpeedButton4");
    EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"information", row.shown, ""}}));
  }
  const auto requests = proxy.Requests();
  // One request for each row, and the first uses the absolute target that a proxy receives;
  // nothing is saved.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET http://127.0.0.1:18080/velic/server.php?mode=ping HTTP/1.1\r\n", 0), 0u)
      << requests[0];
  EXPECT_TRUE(registry.writes.empty());
}

// Each failure reaches the error box with a period added to the thrown text, so 'Неверный порт
// proxy: 70000' is shown as 'Неверный порт proxy: 70000.'. An unused port gives the
// refused-connection socket text.
TEST_F(ProxyPageTest, ConnectionTestFailuresGoToTheErrorBox) {
  http::HttpClient http({2000ms, 2000ms, 300ms});
  client = &http;
  Form().Dispatch("N12");
  struct Row {
    const char* name;
    std::string port;
    std::string shown;
  } rows[] = {
      {"nobody listens on the proxy's port", std::to_string(testing::TestServer::UnusedPort()),
       "Socket Error # 10061\r\nConnection refused."},
      {"a port no socket can have", "70000", "Неверный порт proxy: 70000."},
      {"not a number", "80x", "'80x' is not a valid integer value."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dialogs.shown.clear();
    Field("Edit12") = "127.0.0.1";
    Field("Edit15") = row.port;
    Form().Dispatch("SpeedButton4");
    EXPECT_EQ(dialogs.shown, (std::vector<fakes::ShownBox>{{"error", row.shown, ""}}));
  }
}

}  // namespace
}  // namespace vel
