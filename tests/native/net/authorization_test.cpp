// The login check, the portal links and the progress bar adapter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/authorization.h"
#include "net/percent_encoding.h"
#include "net/portal_links.h"
#include "net/progress_to_bar.h"
#include "fakes/fake_launcher.h"
#include "platform/widgets.h"
#include "test_server.h"

namespace vel::net {
namespace {

using testing::Answer;
using testing::ServerConnection;
using testing::TestServer;
using ::testing::ElementsAre;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Each row pairs what the operator typed with the exact text QueryValue must produce. Letters,
// digits, '-', '_', '.' and '~' pass unchanged. Every other character becomes %XX of its CP1251
// byte, so each Cyrillic letter costs exactly one escape. A space becomes %20, not '+', and '%'
// itself is escaped so it cannot start a false escape.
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
    // SCOPED_TRACE names the failing row, since every row reports under the one test.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(QueryValue(row.typed), row.sent);
  }
}

// AuthorizationMessage accepts only an answer that is exactly "1". Anything else, even "1"
// followed by a line break, gives the fixed error text with the answer appended. The "empty" row
// shows this by ending right after the '!'. The last row shows that the answer's bytes are read as
// CP1251 text before they are appended.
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
  // The script answers "1" only when the request carries pass=good, so one server gives the two
  // checks below different verdicts. It keeps reading until ReadRequest returns an empty request,
  // because both checks may come over one connection.
  TestServer endpoint([](ServerConnection& c, int) {
    std::string request;
    while (!(request = c.ReadRequest()).empty()) {
      c.Send(Answer("HTTP/1.1 200 OK", request.find("pass=good") != std::string::npos ? "1" : "0"));
    }
  });
  HttpClient client({2000ms, 2000ms, 300ms});
  // Sending through the test server as a proxy keeps the built-in endpoint address, while the
  // request still arrives here with its absolute URL.
  client.SetProxy({"127.0.0.1", endpoint.Port(), false, "", ""});
  EXPECT_EQ(CheckAuthorization(client, "Клиника 7", "good"), "Авторизация прошла успешно!");
  // An empty client code still sends "id=". The '#' in the password is escaped, so it is not taken
  // as the start of a fragment and cut off.
  EXPECT_EQ(CheckAuthorization(client, "", "bad#pass"),
            "Ошибка авторизации, проверьте код клиента либо пароль!0");
  // This build's endpoint is "127.0.0.1:18080" (CMakePresets.json).
  const auto requests = endpoint.Requests();
  // ASSERT rather than EXPECT, so requests[1] is never read when fewer requests arrived.
  ASSERT_EQ(requests.size(), 2u);
  // "Клиника 7" arrives as seven letter escapes, %20 for the space and the digit 7 unchanged.
  EXPECT_THAT(requests[0], StartsWith("GET http://127.0.0.1:18080/velic/server.php?mode=login"
                                      "&id=%CA%EB%E8%ED%E8%EA%E0%207&pass=good HTTP/1.1\r\n"));
  EXPECT_THAT(requests[1], StartsWith("GET http://127.0.0.1:18080/velic/server.php?mode=login"
                                      "&id=&pass=bad%23pass HTTP/1.1\r\n"));
}

// A 500 answer is not turned into the refusal message. CheckAuthorization lets RequestFailure
// reach the caller, so a failed request stays distinct from a refused login.
TEST(Authorization, RequestFailureReachesTheCaller) {
  TestServer endpoint([](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send(Answer("HTTP/1.1 500 Internal Server Error", "oops"));
  });
  HttpClient client({2000ms, 2000ms, 300ms});
  client.SetProxy({"127.0.0.1", endpoint.Port(), false, "", ""});
  EXPECT_THROW(CheckAuthorization(client, "1", "2"), RequestFailure);
}

TEST(PortalLinks, OpenThePortalWithTheTypedValuesEncoded) {
  fakes::FakeLauncher launcher;
  // The password's '&', space and '#' are escaped so they cannot end the pass value early, and the
  // version 13 is appended as ver.
  OpenAdministrationPage(launcher, "12", "p&ss word#", 13);
  OpenPublicBookingPage(launcher, "Я1");
  // An empty object still yields "obj=" with nothing after it.
  OpenPublicBookingPage(launcher, "");
  // This build's portal is "127.0.0.1:18082" (CMakePresets.json); the caption drops the port.
  EXPECT_THAT(launcher.opened,
              ElementsAre("http://127.0.0.1:18082/com/veladmin/index.php?id=12&pass=p%26ss%20word%23&ver=13",
                          "http://127.0.0.1:18082/online/vel?obj=%DF1", "http://127.0.0.1:18082/online/vel?obj="));
  EXPECT_EQ(PortalCaption(), "127.0.0.1");
}

// FakeBar and FakeWindow write into the same log vector, so the expectations check bar calls and
// repaints in their relative order. The log is a reference, so the test's vector must outlive both
// fakes.
class FakeBar : public ProgressBar {
 public:
  void SetVisible(bool v) override { log.push_back(v ? "show" : "hide"); }
  void SetRange(long long m) override { log.push_back("max " + std::to_string(m)); }
  void SetPosition(long long p) override { log.push_back("pos " + std::to_string(p)); }
  std::vector<std::string>& log;
  explicit FakeBar(std::vector<std::string>& l) : log(l) {}
};

class FakeWindow : public MainWindow {
 public:
  explicit FakeWindow(std::vector<std::string>& l) : log(l) {}
  std::string Caption() const override { return {}; }
  void SetCaption(std::string_view) override {}
  void Show() override {}
  void Hide() override {}
  void StayOnTop() override {}
  Rect Bounds() const override { return {}; }
  void MoveTo(int, int) override {}
  Rect WorkArea() const override { return {}; }
  void Close() override {}
  void Repaint() override { log.push_back("repaint"); }
  std::vector<std::string>& log;
};

// A clock that stands still until the test moves it.
struct StepClock {
  ProgressToBar::TimePoint now{};
  // The lambda captures this, so the clock must outlive the ProgressToBar holding the source. Each
  // change to now is seen at the next call.
  std::function<ProgressToBar::TimePoint()> Source() {
    return [this] { return now; };
  }
};

// Begin shows the bar and sets its maximum. Each Work a full interval after the last look sets the
// position and then repaints. End hides the bar and only afterwards resets the position to 0.
TEST(ProgressToBar, BarFollowsTheTransferAndTheWindowRepaintsAtOnce) {
  std::vector<std::string> log;
  FakeBar bar(log);
  FakeWindow window(log);
  StepClock clock;
  ProgressToBar progress(bar, window, clock.Source());
  progress.Begin(70000);
  clock.now += ProgressToBar::kRepaintInterval;
  progress.Work(32768);
  clock.now += ProgressToBar::kRepaintInterval;
  progress.Work(70000);
  progress.End();
  EXPECT_THAT(log, ElementsAre("show", "max 70000", "pos 32768", "repaint", "pos 70000",
                               "repaint", "hide", "pos 0"));
}

// The trace runs as follows. Work(1) at one interval minus 1 ms gives no repaint. Work(2) at
// exactly one interval since Begin repaints. Work(3) is again just short of an interval. Work(4)
// reaches one interval since the last repaint and repaints. In the second transfer, Work(10) comes
// one interval after the previous repaint but only 1 ms after Begin, so it does not repaint.
TEST(ProgressToBar, FastBlocksMoveTheBarEveryTimeButRepaintTheWindowOncePerInterval) {
  std::vector<std::string> log;
  FakeBar bar(log);
  FakeWindow window(log);
  StepClock clock;
  ProgressToBar progress(bar, window, clock.Source());
  const auto almost = ProgressToBar::kRepaintInterval - std::chrono::milliseconds(1);
  progress.Begin(4);
  clock.now += almost;
  progress.Work(1);
  clock.now += std::chrono::milliseconds(1);
  progress.Work(2);  // an interval since the transfer began
  clock.now += almost;
  progress.Work(3);
  clock.now += std::chrono::milliseconds(1);
  progress.Work(4);  // an interval since the last repaint
  progress.End();
  // The next transfer counts from its own beginning, not from the last repaint.
  clock.now += almost;
  progress.Begin(10);
  clock.now += std::chrono::milliseconds(1);
  progress.Work(10);
  EXPECT_THAT(log, ElementsAre("show", "max 4", "pos 1", "pos 2", "repaint", "pos 3", "pos 4",
                               "repaint", "hide", "pos 0", "show", "max 10", "pos 10"));
}

}  // namespace
}  // namespace vel::net
