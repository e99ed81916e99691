// The login check and the portal links.
#include "main/pages/authorization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fakes/fake_launcher.h"
#include "main/pages/percent_encoding.h"
#include "main/pages/portal_links.h"
#include "support/test_server.h"

namespace vel {
namespace {

using testing::Answer;
using ::testing::ElementsAre;
using testing::ServerConnection;
using ::testing::StartsWith;
using testing::TestServer;
using namespace std::chrono_literals;

// Letters, digits and - _ . ~ pass through as they are; every other byte of the code page 1251
// form becomes %XX in upper-case hex. Each Cyrillic letter is one byte, so "Я" gives %DF, and a
// space gives %20, not +.
TEST(PercentEncoding, Cp1251BytesOfEverythingButUnreserved) {
  struct Row {
    const char* name;
    const char* typed;
    const char* sent;
  } rows[] = {
      {"plain code", "Clinic-12_a.b~", "Clinic-12_a.b~"},
      {"empty", "", ""},
      {"query breakers", "a#b&c+d e=f?", "a%23b%26c%2Bd%20e%3Df%3F"},
      {"Cyrillic", "Пароль Я", "%CF%E0%F0%EE%EB%FC%20%DF"},
      {"percent and slash", "50%/x", "50%25%2Fx"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QueryValue(row.typed), row.sent);
  }
}

// Only the exact answer "1" succeeds; anything else, even "1" with a line break, gets the refusal
// text with the raw answer appended, and the last row expects those answer bytes converted from
// code page 1251.
TEST(Authorization, OnlyExactlyOneIsAccepted) {
  struct Row {
    const char* name;
    std::string answer;
    std::string message;
  } rows[] = {
      {"accepted", "1", "Авторизация прошла успешно!"},
      {"one and a line break", "1\r\n", "Ошибка авторизации, проверьте код клиента либо пароль!1\r\n"},
      {"refused", "0", "Ошибка авторизации, проверьте код клиента либо пароль!0"},
      {"empty", "", "Ошибка авторизации, проверьте код клиента либо пароль!"},
      {"refusal text in 1251", "\xCD\xE5\xF2", "Ошибка авторизации, проверьте код клиента либо пароль!Нет"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(AuthorizationMessage(row.answer), row.message);
  }
}

TEST(Authorization, CheckSendsTheEncodedLoginAndJudgesTheAnswer) {
  TestServer endpoint([](ServerConnection& c, int) {
    std::string request;
    while (!(request = c.ReadRequest()).empty()) {
      // The server answers 1 only when the query holds pass=good, so the first call below gets 1
      // and the second gets 0.
      c.Send(Answer("HTTP/1.1 200 OK", request.find("pass=good") != std::string::npos ? "1" : "0"));
    }
  });
  http::HttpClient client({2000ms, 2000ms, 300ms});
  // Routing through the local server as a proxy makes each request line carry the full absolute
  // URL, which the StartsWith checks compare.
  client.SetProxy({"127.0.0.1", endpoint.Port(), false, "", ""});
  EXPECT_EQ(CheckAuthorization(client, "Клиника 7", "good"), "Авторизация прошла успешно!");
  // An empty id is still sent as id= with nothing after it, and the # in the password goes out as
  // %23.
  EXPECT_EQ(CheckAuthorization(client, "", "bad#pass"), "Ошибка авторизации, проверьте код клиента либо пароль!0");
  // This build's endpoint is "127.0.0.1:18080" (CMakePresets.json).
  const auto requests = endpoint.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_THAT(requests[0], StartsWith("GET http://127.0.0.1:18080/velic/server.php?mode=login"
                                      "&id=%CA%EB%E8%ED%E8%EA%E0%207&pass=good HTTP/1.1\r\n"));
  EXPECT_THAT(requests[1], StartsWith("GET http://127.0.0.1:18080/velic/server.php?mode=login"
                                      "&id=&pass=bad%23pass HTTP/1.1\r\n"));
}

// A 500 status is not turned into a message; CheckAuthorization lets http::RequestFailure reach
// the caller.
TEST(Authorization, RequestFailureReachesTheCaller) {
  TestServer endpoint([](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send(Answer("HTTP/1.1 500 Internal Server Error", "oops"));
  });
  http::HttpClient client({2000ms, 2000ms, 300ms});
  client.SetProxy({"127.0.0.1", endpoint.Port(), false, "", ""});
  EXPECT_THROW(CheckAuthorization(client, "1", "2"), http::RequestFailure);
}

// The version 13 goes into ver= as a number, id and pass are encoded as query values, and an empty
// booking code still yields obj= with nothing after it.
TEST(PortalLinks, OpenThePortalWithTheTypedValuesEncoded) {
  fakes::FakeLauncher launcher;
  OpenAdministrationPage(launcher, "12", "p&ss word#", 13);
  OpenPublicBookingPage(launcher, "Я1");
  OpenPublicBookingPage(launcher, "");
  // This build's portal is "127.0.0.1:18082" (CMakePresets.json); the caption drops the port.
  EXPECT_THAT(launcher.opened,
              ElementsAre("http://127.0.0.1:18082/com/veladmin/index.php?id=12&pass=p%26ss%20word%23&ver=13",
                          "http://127.0.0.1:18082/online/vel?obj=%DF1", "http://127.0.0.1:18082/online/vel?obj="));
  EXPECT_EQ(PortalCaption(), "127.0.0.1");
}

}  // namespace
}  // namespace vel
