// The HTTP client against a loopback server: the bytes it sends, the answers it takes and
// refuses, the progress it reports and the connection it keeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "http/connection.h"
#include "http/http_client.h"
#include "platform/command_wait.h"
#include "platform/text.h"
#include "progress_recorder.h"
#include "support/test_server.h"

namespace vel::http {
namespace {

using testing::Answer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ProgressRecorder;
using testing::ServerConnection;
using testing::Signal;
using ::testing::StartsWith;
using testing::TestServer;
using namespace std::chrono_literals;

// For what is not about time-outs: a working exchange never comes near these.
constexpr Timeouts kQuick{10000ms, 10000ms, 10000ms};

// Answers every request on a connection the same way, keeping the connection open.
TestServer::Script AnswerEach(std::string answer) {
  return [answer](ServerConnection& c, int) {
    while (!c.ReadRequest().empty()) c.Send(answer);
  };
}

// Answers the first request, then closes.
TestServer::Script AnswerOnce(std::string answer) {
  return [answer](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send(answer);
  };
}

std::string FailureText(const std::function<void()>& request) {
  try {
    request();
  } catch (const RequestFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// The body (of a text request, or of a download into a fresh buffer), or the failure's text.
std::string BodyOrFailure(HttpClient& client, const std::string& url, bool download = false) {
  try {
    if (!download) return client.GetText(url);
    ByteBuffer buffer;
    client.GetFile(url, buffer);
    return std::string(buffer.begin(), buffer.end());
  } catch (const RequestFailure& failure) {
    return failure.what();
  }
}

std::string MalformedText(std::string_view detail) {
  return "Некорректный ответ сервера: " + std::string(detail) + ".";
}

// Begun transfer reports that were never ended.
std::ptrdiff_t OpenTransfers(const ProgressRecorder& progress) {
  const auto begins = std::count_if(progress.events.begin(), progress.events.end(),
                                    [](const std::string& e) { return e.rfind("begin", 0) == 0; });
  return begins - std::count(progress.events.begin(), progress.events.end(), "end");
}

std::string Expected(std::string_view request_line, std::string_view host, std::string_view more = "") {
  return std::string(request_line) + "\r\nHost: " + std::string(host) +
         "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" + std::string(more) +
         "\r\n";
}

TEST(RequestBytes, DirectRequestCarriesOnlyTheFixedLines) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "7")));
  HttpClient client(kQuick);
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  struct Row {
    const char* name;
    std::string url;
    std::string request_line;
  } rows[] = {
      {"path and query", server.Url() + "/upload/online.php?client=1", "GET /upload/online.php?client=1 HTTP/1.1"},
      {"backslashes and fragment", server.Url() + "\\velic\\server.php?mode=login&id=5&pass=a#b&c",
       "GET /velic/server.php?mode=login&id=5&pass=a HTTP/1.1"},
      {"no path", server.Url(), "GET / HTTP/1.1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(client.GetText(row.url), "7");
    EXPECT_EQ(server.Requests().back(), Expected(row.request_line, host));
  }
}

TEST(RequestBytes, ThroughProxyTheTargetIsAbsoluteWithItsPort) {
  TestServer proxy(AnswerEach(Answer("HTTP/1.1 200 OK", "1")));
  struct Row {
    const char* name;
    ProxySettings settings;
    std::string url;
    std::string expected;
  } rows[] = {
      {"basic authentication",
       {"127.0.0.1", proxy.Port(), true, "clinic", "pa:ss"},
       "http://files.clinic.example/upload/online.php?service=1",
       Expected("GET http://files.clinic.example:80/upload/online.php?service=1 HTTP/1.1", "files.clinic.example",
                "Proxy-Authorization: Basic Y2xpbmljOnBhOnNz\r\n")},
      {"authentication off",
       {"127.0.0.1", proxy.Port(), false, "clinic", "secret"},
       "http://files.clinic.example/upload/online.php?client=1",
       Expected("GET http://files.clinic.example:80/upload/online.php?client=1 HTTP/1.1", "files.clinic.example")},
      {"server on another port",
       {"127.0.0.1", proxy.Port(), true, "", ""},
       "http://endpoint.example:8080/velic/server.php?mode=ping",
       Expected("GET http://endpoint.example:8080/velic/server.php?mode=ping HTTP/1.1", "endpoint.example:8080",
                "Proxy-Authorization: Basic Og==\r\n")},
      {"credentials as their code page 1251 bytes",
       {"127.0.0.1", proxy.Port(), true, "клиника", "пароль"},
       "http://endpoint.example/velic/server.php?mode=ping",
       Expected("GET http://endpoint.example:80/velic/server.php?mode=ping HTTP/1.1", "endpoint.example",
                "Proxy-Authorization: Basic 6uvo7ejq4Drv4PDu6/w=\r\n")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HttpClient client(kQuick);
    client.SetProxy(row.settings);
    EXPECT_EQ(client.GetText(row.url), "1");
    EXPECT_EQ(proxy.Requests().back(), row.expected);
  }
}

TEST(Cookies, KeptFromEveryAnswerAndSentBackByPath) {
  TestServer server([](ServerConnection& c, int index) {
    if (index == 0) {
      c.ReadRequest();
      c.Send(Answer("HTTP/1.1 200 OK", "", "Set-Cookie: session=abc; Path=/\r\nSet-Cookie: area=up; Path=/upload\r\n"));
      c.ReadRequest();
      c.Send(Answer("HTTP/1.1 404 Not Found", "", "Set-Cookie: late=1; Path=/\r\n"));
      c.WaitForClose();
    } else {
      while (!c.ReadRequest().empty()) c.Send(Answer("HTTP/1.1 200 OK", ""));
    }
  });
  HttpClient client(kQuick);
  client.GetText(server.Url() + "/velic/server.php?mode=ping");
  EXPECT_THAT(FailureText([&] { client.GetText(server.Url() + "/upload/online.php?client=1"); }),
              "HTTP/1.1 404 Not Found");
  client.GetText(server.Url() + "/velic/x");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_THAT(requests[0], Not(HasSubstr("Cookie:")));
  EXPECT_THAT(requests[1], HasSubstr("\r\nCookie: area=up; session=abc\r\n\r\n"));
  EXPECT_THAT(requests[2], HasSubstr("\r\nCookie: session=abc; late=1\r\n\r\n"));
}

TEST(Progress, LengthBodyInBlocksReachesTheMaximumAtTheLastBlock) {
  const std::string body(50000, 'x');
  ProgressRecorder progress;
  TestServer server([&](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n" + body.substr(0, 1000));
    progress.WaitForWork(1000);
    c.Send(body.substr(1000, 20000));
    progress.WaitForWork(21000);
    c.Send(body.substr(21000));
    c.WaitForClose();
  });
  HttpClient client(kQuick);
  client.SetProgress(&progress);
  EXPECT_EQ(client.GetText(server.Url() + "/f"), body);
  EXPECT_THAT(progress.counts, ::testing::Contains(21000));  // the second block on its own
  ASSERT_GE(progress.counts.size(), 3u);
  EXPECT_EQ(progress.events.front(), "begin 50000");
  EXPECT_EQ(progress.events.back(), "end");
  EXPECT_EQ(progress.counts.front(), 1000);  // what came with the header
  EXPECT_EQ(progress.counts.back(), 50000);
  for (std::size_t i = 1; i < progress.counts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(progress.counts[i - 1], progress.counts[i]);
  }
}

TEST(Progress, EachReportCoversAtMostOneBlockOf32768Bytes) {
  const std::string body(200000, 'y');
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", body)));
  HttpClient client(kQuick);
  ProgressRecorder progress;
  client.SetProgress(&progress);
  EXPECT_EQ(client.GetText(server.Url() + "/f").size(), body.size());
  ASSERT_GE(progress.counts.size(), 7u);
  std::int64_t before = 0;
  for (const std::int64_t count : progress.counts) {
    EXPECT_LE(count - before, 32768);
    before = count;
  }
  EXPECT_EQ(before, 200000);
}

TEST(Progress, ChunkedBodyGivesOneCyclePerChunk) {
  ProgressRecorder progress;
  TestServer server([&](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    progress.WaitFor("end", 1);
    c.Send("5;ext=1\r\ndefgh\r\n0\r\n\r\n");
    c.WaitForClose();
  });
  HttpClient client(kQuick);
  client.SetProgress(&progress);
  EXPECT_EQ(client.GetText(server.Url() + "/c"), "abcdefgh");
  EXPECT_THAT(progress.events, ElementsAre("begin 3", "work 3", "end", "begin 5", "work 5", "end"));
}

// The server sends its next piece only once the client has reported the previous one, so
// each row pins down when each report comes.
TEST(Progress, EveryBeginComesWithTheBodyAndHasItsEnd) {
  struct Step {
    std::string bytes;
    const char* then_wait_for;  // a report kind, nullptr: none
    std::size_t times;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;  // the server closes after the last one
    std::string outcome;
    std::vector<std::string> events;
  } rows[] = {
      {"length body, the header alone in its packet",
       {{"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", "begin", 1}, {"hello", nullptr, 0}},
       "hello",
       {"begin 5", "work 5", "end"}},
      {"body until the close, the header alone in its packet",
       {{"HTTP/1.0 200 OK\r\n\r\n", "begin", 1}, {"hi", nullptr, 0}},
       "hi",
       {"begin 0", "work 2", "end"}},
      {"chunked body, a chunk split across packets",
       {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nab", "work", 1},
        {"cd\r\n2\r\nef\r\n0\r\n\r\n", nullptr, 0}},
       "abcdef",
       {"begin 4", "work 2", "work 4", "end", "begin 2", "work 2", "end"}},
      {"length body broken off half-way",
       {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", "work", 1}},
       "Connection Closed Gracefully.",
       {"begin 10", "work 4", "end"}},
      {"chunked body broken off half-way",
       {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\nabc", "work", 1}},
       "Connection Closed Gracefully.",
       {"begin 6", "work 3", "end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgressRecorder progress;
    bool waits_met = true;
    TestServer server([&](ServerConnection& c, int) {
      c.ReadRequest();
      for (const Step& step : row.steps) {
        c.Send(step.bytes);
        if (step.then_wait_for && !progress.WaitFor(step.then_wait_for, step.times, 5s)) {
          waits_met = false;
        }
      }
    });
    HttpClient client(kQuick);
    client.SetProgress(&progress);
    EXPECT_EQ(BodyOrFailure(client, server.Url() + "/p"), row.outcome);
    EXPECT_EQ(progress.events, row.events);
    EXPECT_TRUE(waits_met) << "a report came only after bytes the server held back for it";
  }
}

TEST(Bodies, KindsOfBodyAndTheirProgress) {
  struct Row {
    const char* name;
    std::string answer;
    std::string body;
    std::vector<std::string> events;
  } rows[] = {
      {"until the server closes", "HTTP/1.0 200 OK\r\n\r\nhello", "hello", {"begin 0", "work 5", "end"}},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", "", {}},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", {}},
      {"continue first",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       "ok",
       {"begin 2", "work 2", "end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(AnswerOnce(row.answer));
    HttpClient client(kQuick);
    ProgressRecorder progress;
    client.SetProgress(&progress);
    EXPECT_EQ(client.GetText(server.Url() + "/b"), row.body);
    EXPECT_EQ(progress.events, row.events);
  }
}

// A download cut off after 100000 bytes that start with "MZ" would pass the acceptance rule
// and be run; any body short of its length fails and fills nothing.
TEST(Bodies, ABodyShortOfItsLengthFailsAndFillsNothing) {
  const std::string program = "MZ" + std::string(99999, '\x90');
  struct Row {
    const char* name;
    bool download;
  } rows[] = {{"download", true}, {"text", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server([&](ServerConnection& c, int) {
      c.ReadRequest();
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + program);
    });
    HttpClient client(kQuick);
    ByteBuffer buffer{'k', 'e', 'e', 'p'};
    EXPECT_EQ(FailureText([&] {
                if (row.download) {
                  client.GetFile(server.Url() + "/upload/vel_service.exe?1", buffer);
                } else {
                  buffer.assign(1, client.GetText(server.Url() + "/upload/online.php?client=1")[0]);
                }
              }),
              "Connection Closed Gracefully.");
    EXPECT_EQ(buffer, (ByteBuffer{'k', 'e', 'e', 'p'}));
  }
}

TEST(Outcome, FailedAnswersRaiseTheirStatusLine) {
  struct Row {
    const char* name;
    std::string answer;
    std::string failure;
  } rows[] = {
      // The Location leads back to this server, so a followed redirect would be seen.
      {"redirect", Answer("HTTP/1.1 301 Moved Permanently", "moved", "Location: {here}/g\r\n"),
       "HTTP/1.1 301 Moved Permanently"},
      {"success with Location", Answer("HTTP/1.1 200 OK", "", "Location: {here}/g\r\n"), "HTTP/1.1 200 OK"},
      {"proxy's reason phrase in code page 1251",
       Answer(Utf8ToCp1251("HTTP/1.1 407 Требуется авторизация"), "", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n"),
       "HTTP/1.1 407 Требуется авторизация"},
      {"not found", Answer("HTTP/1.1 404 Not Found", "<html>missing</html>"), "HTTP/1.1 404 Not Found"},
      {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\n", "HTTP/1.1 304 Not Modified"},
      {"server error, old version", Answer("HTTP/1.0 500 Internal Server Error", "x"),
       "HTTP/1.0 500 Internal Server Error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server([&](ServerConnection& c, int) {
      std::string answer = row.answer;
      if (const auto at = answer.find("{here}"); at != std::string::npos) {
        answer.replace(at, 6, c.ServerUrl());
      }
      while (!c.ReadRequest().empty()) c.Send(answer);
    });
    HttpClient client(kQuick);
    ProgressRecorder progress;
    client.SetProgress(&progress);
    ByteBuffer buffer{'k', 'e', 'e', 'p'};
    EXPECT_EQ(FailureText([&] { client.GetFile(server.Url() + "/f", buffer); }), row.failure);
    EXPECT_EQ(buffer, (ByteBuffer{'k', 'e', 'e', 'p'}));
    EXPECT_TRUE(progress.events.empty());
    EXPECT_EQ(server.Requests().size(), 1u);  // no redirect followed
  }
}

TEST(Outcome, ErrorBodyIsReadForAShortTimeOnly) {
  TestServer server([](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send("HTTP/1.1 404 Not Found\r\nContent-Length: 100\r\n\r\nonly part");
    c.WaitForClose();
  });
  HttpClient client({2000ms, 10000ms, 300ms});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FailureText([&] { client.GetText(server.Url() + "/"); }), "HTTP/1.1 404 Not Found");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 3000ms);
}

TEST(Outcome, ProxyRefusalIsNotRetried) {
  TestServer proxy(AnswerEach(
      Answer("HTTP/1.1 407 Proxy Authentication Required", "denied", "Proxy-Authenticate: Basic realm=\"proxy\"\r\n")));
  HttpClient client(kQuick);
  client.SetProxy({"127.0.0.1", proxy.Port(), true, "user", "wrong"});
  EXPECT_EQ(FailureText([&] { client.GetText("http://endpoint.example/velic/server.php?mode=ping"); }),
            "HTTP/1.1 407 Proxy Authentication Required");
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST(Outcome, OnlyAFewContinuesAreSkippedAndNoOtherInterimAnswer) {
  const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
  std::string five_continues;
  for (int i = 0; i < 5; ++i) five_continues += kContinue;
  const std::string ok = Answer("HTTP/1.1 200 OK", "ok");
  struct Row {
    const char* name;
    std::string answer;
    std::string outcome;
  } rows[] = {
      {"five continues", five_continues + ok, "ok"},
      {"six continues", five_continues + kContinue + ok, MalformedText("слишком много промежуточных ответов")},
      {"switching protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n" + ok, "HTTP/1.1 101 Switching Protocols"},
      {"early hints", "HTTP/1.1 103 Early Hints\r\nLink: </s.css>\r\n\r\n" + ok, "HTTP/1.1 103 Early Hints"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(AnswerEach(row.answer));
    HttpClient client(kQuick);
    EXPECT_EQ(BodyOrFailure(client, server.Url() + "/i"), row.outcome);
  }
}

TEST(Transport, FailuresCarryWinsockNumbersAndTexts) {
  HttpClient patient(kQuick);
  HttpClient impatient({10000ms, 300ms, 10000ms});  // for the row about the idle time-out
  struct Row {
    const char* name;
    TestServer::Script script;  // nullptr: nothing listens
    HttpClient& client;
    std::string failure;
  } rows[] = {
      {"refused", nullptr, patient, "Socket Error # 10061\r\nConnection refused."},
      {"closed before the status line", [](ServerConnection& c, int) { c.ReadRequest(); }, patient,
       "Connection Closed Gracefully."},
      {"closed inside the status line",
       [](ServerConnection& c, int) {
         c.ReadRequest();
         c.Send("HTTP/1.1 200");
       },
       patient, "Connection Closed Gracefully."},
      {"silent server",
       [](ServerConnection& c, int) {
         c.ReadRequest();
         c.WaitForClose();
       },
       impatient, "Socket Error # 10060\r\nConnection timed out."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<TestServer> server;
    if (row.script) server.emplace(row.script);
    const std::string url =
        server ? server->Url() + "/" : "http://127.0.0.1:" + std::to_string(TestServer::UnusedPort()) + "/";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureText([&] { row.client.GetText(url); }), row.failure);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
  }
  // After all that the clients work as before.
  for (HttpClient* client : {&patient, &impatient}) {
    TestServer fine(AnswerEach(Answer("HTTP/1.1 200 OK", "ok")));
    EXPECT_EQ(client->GetText(fine.Url() + "/"), "ok");
  }
}

TEST(Transport, ConnectingPastItsDeadlineTimesOut) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "ok")));
  HttpClient client({0ms, 2000ms, 300ms});  // the deadline has passed before the look-up ends
  EXPECT_EQ(FailureText([&] { client.GetText(server.Url() + "/"); }), "Socket Error # 10060\r\nConnection timed out.");
  EXPECT_TRUE(server.Requests().empty());
}

// getaddrinfo cannot be cancelled: a look-up that hangs past its deadline must be left
// behind, not waited for by the next request or by the client's end.
TEST(Transport, AStuckLookUpHoldsUpNeitherTheNextRequestNorTheEnd) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "ok")));
  auto stuck = std::make_shared<Signal>();
  const auto port = static_cast<unsigned short>(server.Port());
  const HostLookup lookup = [stuck, port](const std::string& host, int) {
    if (host == "stuck.example") stuck->WaitFor(std::chrono::minutes(1));
    HostAddresses found;
    found.endpoints.emplace_back(boost::asio::ip::make_address("127.0.0.1"), port);
    return found;
  };
  // Should the client wait for the stuck look-up after all, this lets it go, and says so.
  Signal finished;
  bool had_to_release = false;
  std::thread guard([&] {
    if (!finished.WaitFor(10s)) {
      had_to_release = true;
      stuck->Set();
    }
  });
  {
    HttpClient client({300ms, 10000ms, 10000ms}, lookup);
    EXPECT_EQ(FailureText([&] { client.GetText("http://stuck.example/"); }),
              "Socket Error # 10060\r\nConnection timed out.");
    EXPECT_EQ(client.GetText("http://endpoint.example/velic/server.php?mode=ping"), "ok");
  }
  finished.Set();
  guard.join();
  EXPECT_FALSE(had_to_release);
  stuck->Set();
}

// Notes when the window's messages were let in, and how long the longest stretch without went.
class RecordingWait : public CommandWait {
 public:
  using Clock = std::chrono::steady_clock;
  void DeliverMessages() override {
    const auto now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
    ++deliveries;
  }
  bool Waiting() const override { return false; }
  // From the last delivery to now: the stretch the exchange ended with.
  void Close() { DeliverMessages(); }
  Clock::time_point last = Clock::now();
  Clock::duration longest{};
  int deliveries = 0;
};

// Every part of an exchange that waits lets the window's messages in, however long it lasts.
TEST(Waits, EveryPartOfAnExchangeLetsTheWindowsMessagesIn) {
  constexpr auto kSlow = 800ms;
  const std::string body(40, 'z');
  struct Row {
    const char* name;
    bool slow_lookup;
    TestServer::Script script;
    bool download;
    std::string outcome;
  } rows[] = {
      {"a slow name look-up", true, AnswerEach(Answer("HTTP/1.1 200 OK", "ok")), false, "ok"},
      {"a server slow to answer", false,
       [&](ServerConnection& c, int) {
         c.ReadRequest();
         ServerConnection::Pause(kSlow);
         c.Send(Answer("HTTP/1.1 200 OK", "ok"));
         c.WaitForClose();
       },
       false, "ok"},
      {"a download that trickles in", false,
       [&](ServerConnection& c, int) {
         c.ReadRequest();
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n");
         for (const char byte : body) {
           c.Send(std::string(1, byte));
           ServerConnection::Pause(kSlow / 40);
         }
         c.WaitForClose();
       },
       true, body},
      {"a server silent past the idle time-out: the deadline stands", false,
       [](ServerConnection& c, int) {
         c.ReadRequest();
         c.WaitForClose();
       },
       true, "Socket Error # 10060\r\nConnection timed out."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(row.script);
    const auto port = static_cast<unsigned short>(server.Port());
    const bool slow_lookup = row.slow_lookup;
    const HostLookup lookup = [port, slow_lookup, kSlow](const std::string&, int) {
      if (slow_lookup) std::this_thread::sleep_for(kSlow);
      HostAddresses found;
      found.endpoints.emplace_back(boost::asio::ip::make_address("127.0.0.1"), port);
      return found;
    };
    HttpClient client({10000ms, 2 * kSlow, 10000ms}, lookup);
    RecordingWait wait;
    client.SetCommandWait(&wait);
    const auto began = RecordingWait::Clock::now();
    EXPECT_EQ(BodyOrFailure(client, "http://endpoint.example/t", row.download), row.outcome);
    wait.Close();
    EXPECT_LT(RecordingWait::Clock::now() - began, kSlow * 4);
    EXPECT_GE(wait.deliveries, 10);
    // The delivery interval, and room for a slow build; far below the wait itself.
    EXPECT_LT(wait.longest, 250ms);
  }
}

// A text answer is a few bytes: a server that trickles it in must not hold the window for
// ever, although each byte comes well within the idle time-out. A download may take long.
TEST(Transport, ATextRequestHasAnEndADownloadOnlyTheIdleRule) {
  const std::string body(40, 'z');
  struct Row {
    const char* name;
    bool download;
    std::string outcome;
  } rows[] = {
      {"text", false, "Socket Error # 10060\r\nConnection timed out."},
      {"download", true, body},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server([&](ServerConnection& c, int) {
      c.ReadRequest();
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n");
      for (const char byte : body) {
        c.Send(std::string(1, byte));
        c.Pause(25ms);  // the slow server itself, not a wait for the client
      }
    });
    HttpClient client({10000ms, 10000ms, 10000ms, 300ms});
    EXPECT_EQ(BodyOrFailure(client, server.Url() + "/t", row.download), row.outcome);
  }
}

// Whatever breaks off an exchange, the operator reads a Russian text, and the half-read
// connection is not used again.
TEST(Transport, AnyOtherExceptionBecomesARequestFailure) {
  struct Throwing : ProgressRecorder {
    explicit Throwing(std::function<void()> fault) : fault(std::move(fault)) {}
    void Work(std::int64_t count) override {
      ProgressRecorder::Work(count);
      fault();
    }
    std::function<void()> fault;
  };
  struct Row {
    const char* name;
    std::function<void()> fault;
    std::string failure;
  } rows[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "Недостаточно памяти для ответа сервера."},
      {"anything else", [] { throw std::runtime_error("boom"); }, "Внутренняя ошибка при обмене с сервером."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "payload")));
    HttpClient client(kQuick);
    Throwing progress(row.fault);
    client.SetProgress(&progress);
    ByteBuffer buffer{'k', 'e', 'e', 'p'};
    EXPECT_EQ(FailureText([&] { client.GetFile(server.Url() + "/f", buffer); }), row.failure);
    EXPECT_EQ(buffer, (ByteBuffer{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(OpenTransfers(progress), 0);
    client.SetProgress(nullptr);
    EXPECT_EQ(client.GetText(server.Url() + "/again"), "payload");
    EXPECT_EQ(server.Connections(), 2);
  }
}

TEST(Transport, ProxyWithPortZeroFailsToConnect) {
  HttpClient client(kQuick);
  client.SetProxy({"127.0.0.1", 0, false, "", ""});
  EXPECT_THAT(FailureText([&] { client.GetText("http://endpoint.example/"); }), StartsWith("Socket Error # 100"));
}

TEST(Malformed, BrokenAnswersFailClearlyAndFillNothing) {
  struct Row {
    const char* name;
    std::string answer;
    std::string detail;
  } rows[] = {
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
       "неверный размер блока"},
      {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde", "длина"},
      {"header without its end", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", "заголовок оборван"},
      {"status line without its end", "HTTP/1.1 200 OK", "Connection Closed Gracefully."},
      {"not HTTP at all", "SSH-2.0-OpenSSH\r\n\r\n", "Некорректный ответ сервера"},
      {"chunked body cut off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
       "Connection Closed Gracefully."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(AnswerOnce(row.answer));
    HttpClient client(kQuick);
    ProgressRecorder progress;
    client.SetProgress(&progress);
    ByteBuffer buffer;
    EXPECT_THAT(FailureText([&] { client.GetFile(server.Url() + "/f", buffer); }), HasSubstr(row.detail));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(OpenTransfers(progress), 0);
  }
}

TEST(Limits, AHeaderMayExceedEightKilobytesButNot64KiB) {
  struct Row {
    const char* name;
    std::size_t padding;
    std::string outcome;
  } rows[] = {
      {"a cookie-heavy 9 KB header", 9000, "ok"},
      {"a header above 64 KiB", 70000, MalformedText("слишком длинный заголовок")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(
        AnswerEach(Answer("HTTP/1.1 200 OK", "ok", "Set-Cookie: pad=" + std::string(row.padding, 'p') + "\r\n")));
    HttpClient client(kQuick);
    EXPECT_EQ(BodyOrFailure(client, server.Url() + "/h"), row.outcome);
  }
}

// Beast bounds the header but not a chunk's size line, its extensions or the trailer: a
// server that never ends one must not make the client buffer for ever.
TEST(Limits, ChunkLinesThatNeverEndFail) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::string endless(100000, '0');
  struct Row {
    const char* name;
    std::string answer;
  } rows[] = {
      {"chunk size", chunked + "1" + endless},
      {"chunk extension", chunked + "3;name=" + endless},
      {"trailer", chunked + "3\r\nabc\r\n0\r\nX-Trailer: " + endless},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server([&](ServerConnection& c, int) {
      c.ReadRequest();
      c.Send(row.answer);
      c.WaitForClose();
    });
    HttpClient client(kQuick);
    ProgressRecorder progress;
    client.SetProgress(&progress);
    ByteBuffer buffer;
    EXPECT_EQ(FailureText([&] { client.GetFile(server.Url() + "/f", buffer); }),
              MalformedText("слишком длинная строка блока"));
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(OpenTransfers(progress), 0);
  }
}

// Login, ping and version answers are a few bytes; downloads are bounded far higher.
TEST(Limits, TextAnswersStopAtOneMebibyte) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const std::string mib(kMiB, 't');
  const std::string too_large = Answer("HTTP/1.1 200 OK", mib + "t");
  const std::string refused = MalformedText("слишком большое тело ответа");
  struct Row {
    const char* name;
    std::string answer;
    bool download;
    std::string outcome;
  } rows[] = {
      {"text of exactly 1 MiB", Answer("HTTP/1.1 200 OK", mib), false, mib},
      {"text above it by its length", too_large, false, refused},
      {"text above it in chunks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + mib + "\r\n1\r\nt\r\n0\r\n\r\n", false,
       refused},
      {"text above it until the close", "HTTP/1.0 200 OK\r\n\r\n" + mib + "t", false, refused},
      {"download above it", too_large, true, mib + "t"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(AnswerOnce(row.answer));
    HttpClient client(kQuick);
    const std::string outcome = BodyOrFailure(client, server.Url() + "/t", row.download);
    EXPECT_TRUE(outcome == row.outcome)  // not printed whole: a mebibyte of "t"
        << "got " << outcome.size() << " bytes: " << outcome.substr(0, 200);
  }
}

TEST(Connection, KeptOpenAndReusedForTheSameServer) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "same")));
  HttpClient client(kQuick);
  EXPECT_EQ(client.GetText(server.Url() + "/1"), "same");
  EXPECT_EQ(client.GetText(server.Url() + "/2"), "same");
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(server.Requests().size(), 2u);
}

TEST(Connection, ChangeOfProxyClosesIt) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "a")));
  HttpClient client(kQuick);
  client.GetText(server.Url() + "/1");
  client.SetProxy({"127.0.0.1", server.Port(), false, "", ""});
  client.GetText("http://elsewhere.example/2");
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_THAT(server.Requests().back(), StartsWith("GET http://elsewhere.example:80/2 "));
}

TEST(Connection, ThroughTheSameProxyOnlyTheSameTargetReusesIt) {
  struct Row {
    const char* name;
    std::string second_url;
    int connections;
  } rows[] = {
      {"same target", "http://files.example/2", 1},
      {"other target host", "http://endpoint.example/2", 2},
      {"other target port", "http://files.example:8080/2", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer proxy(AnswerEach(Answer("HTTP/1.1 200 OK", "a")));
    HttpClient client(kQuick);
    client.SetProxy({"127.0.0.1", proxy.Port(), false, "", ""});
    client.GetText("http://files.example/1");
    client.GetText(row.second_url);
    EXPECT_EQ(proxy.Connections(), row.connections);
    EXPECT_EQ(proxy.Requests().size(), 2u);
  }
}

TEST(Connection, ServerSaysCloseOrClosedWhileIdle) {
  // The first answer has been taken; the server has closed (where the row does).
  struct Steps {
    Signal answered;
    Signal closed;
  };
  struct Row {
    const char* name;
    std::function<void(ServerConnection&, int, Steps&)> script;
    bool wait_for_close;
  } rows[] = {
      {"closed while idle",
       [](ServerConnection& c, int index, Steps& steps) {
         c.ReadRequest();
         c.Send(Answer("HTTP/1.1 200 OK", "x"));
         if (index == 0) {
           steps.answered.WaitFor();
           c.Close();
           steps.closed.Set();
         }
       },
       true},
      {"Connection: close",
       [](ServerConnection& c, int, Steps&) {
         c.ReadRequest();
         c.Send(Answer("HTTP/1.1 200 OK", "x", "Connection: close\r\n"));
         c.WaitForClose();
       },
       false},
      {"closed as the next request came",
       [](ServerConnection& c, int index, Steps&) {
         c.ReadRequest();
         c.Send(Answer("HTTP/1.1 200 OK", "x"));
         if (index == 0) c.ReadRequest();  // and drop it unanswered
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Steps steps;
    TestServer server([&](ServerConnection& c, int index) { row.script(c, index, steps); });
    HttpClient client(kQuick);
    EXPECT_EQ(client.GetText(server.Url() + "/1"), "x");
    steps.answered.Set();
    if (row.wait_for_close) {
      ASSERT_TRUE(steps.closed.WaitFor());
    }
    EXPECT_EQ(client.GetText(server.Url() + "/2"), "x");
    EXPECT_EQ(server.Connections(), 2);
  }
}

}  // namespace
}  // namespace vel::http
