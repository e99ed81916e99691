// The HTTP client against a loopback server: the bytes it sends, the answers it takes and
// refuses, the progress it reports and the connection it keeps.
#include <chrono>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/http_client.h"
#include "progress_recorder.h"
#include "test_server.h"

namespace vel::net {
namespace {

using testing::Answer;
using testing::ProgressRecorder;
using testing::ServerConnection;
using testing::TestServer;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The tests below show what the three durations bound. A zero first value fails before connecting.
// The second bounds waiting on a silent server. The third bounds reading the body of a failed
// answer.
constexpr Timeouts kQuick{2000ms, 2000ms, 300ms};

// Answers every request on a connection the same way, keeping the connection open.
TestServer::Script AnswerEach(std::string answer) {
  // The answer is captured by value, so the script no longer depends on the caller's string. The
  // loop ends when ReadRequest returns an empty request.
  return [answer](ServerConnection& c, int) {
    while (!c.ReadRequest().empty()) c.Send(answer);
  };
}

// Runs the request and returns the text of any RequestFailure it throws. Without a failure it
// returns "(no failure)", which shows up as a mismatch instead of stopping the test. Other
// exception types pass through uncaught.
std::string FailureText(const std::function<void()>& request) {
  try {
    request();
  } catch (const RequestFailure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

// Builds the exact bytes the client must send, header by header. The request line comes first,
// then Host, the fixed Accept and User-Agent lines, and any extra lines, each already ending in
// \r\n. The empty line closing the header comes last.
std::string Expected(std::string_view request_line, std::string_view host,
                     std::string_view more = "") {
  return std::string(request_line) + "\r\nHost: " + std::string(host) +
         "\r\nAccept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n" +
         std::string(more) + "\r\n";
}

// Backslashes in the URL become slashes, and everything from '#' on is dropped, so "pass=a#b&c"
// reaches the server as "pass=a". A URL with no path requests "/".
TEST(RequestBytes, DirectRequestCarriesOnlyTheFixedLines) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "7")));
  HttpClient client(kQuick);
  // A direct request names the server in Host by address and port.
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  struct Row {
    const char* name;
    std::string url;
    std::string request_line;
  } rows[] = {
      {"path and query", server.Url() + "/upload/online.php?client=1",
       "GET /upload/online.php?client=1 HTTP/1.1"},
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

// Through a proxy, the request line carries the absolute URL with its port, adding :80 when the
// URL gives none. Host keeps the port only when the URL names one. Proxy-Authorization is sent
// only when the third setting is true, even with an empty name and password. The password's own
// colon is kept.
TEST(RequestBytes, ThroughProxyTheTargetIsAbsoluteWithItsPort) {
  TestServer proxy(AnswerEach(Answer("HTTP/1.1 200 OK", "1")));
  struct Row {
    const char* name;
    ProxySettings settings;
    std::string url;
    std::string expected;
  } rows[] = {
      {"basic authentication", {"127.0.0.1", proxy.Port(), true, "clinic", "pa:ss"},
       "http://files.clinic.example/upload/online.php?service=1",
       Expected("GET http://files.clinic.example:80/upload/online.php?service=1 HTTP/1.1",
                "files.clinic.example", "Proxy-Authorization: Basic Y2xpbmljOnBhOnNz\r\n")},
      {"authentication off", {"127.0.0.1", proxy.Port(), false, "clinic", "secret"},
       "http://files.clinic.example/upload/online.php?client=1",
       Expected("GET http://files.clinic.example:80/upload/online.php?client=1 HTTP/1.1",
                "files.clinic.example")},
      {"server on another port", {"127.0.0.1", proxy.Port(), true, "", ""},
       "http://endpoint.example:8080/velic/server.php?mode=ping",
       Expected("GET http://endpoint.example:8080/velic/server.php?mode=ping HTTP/1.1",
                "endpoint.example:8080", "Proxy-Authorization: Basic Og==\r\n")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HttpClient client(kQuick);
    client.SetProxy(row.settings);
    EXPECT_EQ(client.GetText(row.url), "1");
    EXPECT_EQ(proxy.Requests().back(), row.expected);
  }
}

// The 404 answer still contributes late=1. The second request, to /upload, gets area and session.
// The third, to /velic, gets session and late but not area, whose Path /upload does not cover it.
TEST(Cookies, KeptFromEveryAnswerAndSentBackByPath) {
  TestServer server([](ServerConnection& c, int index) {
    // The first connection answers two requests and then only waits for close. The third request
    // can therefore be answered only on a new connection, which the client must open after the
    // failed answer.
    if (index == 0) {
      c.ReadRequest();
      c.Send(Answer("HTTP/1.1 200 OK", "",
                    "Set-Cookie: session=abc; Path=/\r\nSet-Cookie: area=up; Path=/upload\r\n"));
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
  // The Cookie line is the last header line, directly before the empty line.
  EXPECT_THAT(requests[1], HasSubstr("\r\nCookie: area=up; session=abc\r\n\r\n"));
  EXPECT_THAT(requests[2], HasSubstr("\r\nCookie: session=abc; late=1\r\n\r\n"));
}

// The body arrives in three sends with pauses between them. Counts are running totals, not block
// sizes: the first is the 1000 bytes that came with the header, and they rise strictly to the
// Content-Length.
TEST(Progress, LengthBodyInBlocksReachesTheMaximumAtTheLastBlock) {
  const std::string body(50000, 'x');
  TestServer server([&](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n" + body.substr(0, 1000));
    c.Pause(50ms);
    c.Send(body.substr(1000, 20000));
    c.Pause(50ms);
    c.Send(body.substr(21000));
    c.WaitForClose();
  });
  HttpClient client(kQuick);
  ProgressRecorder progress;
  client.SetProgress(&progress);
  EXPECT_EQ(client.GetText(server.Url() + "/f"), body);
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

// Even without pauses, successive reports are at most 32768 bytes apart. So 200000 bytes need at
// least seven reports, since six blocks reach only 196608.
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

// Each chunk gets its own begin, work and end, with the chunk size as the total. The extension
// ";ext=1" is skipped. The closing zero-size chunk reports nothing.
TEST(Progress, ChunkedBodyGivesOneCyclePerChunk) {
  TestServer server([](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n");
    c.Pause(30ms);
    c.Send("5;ext=1\r\ndefgh\r\n0\r\n\r\n");
    c.WaitForClose();
  });
  HttpClient client(kQuick);
  ProgressRecorder progress;
  client.SetProgress(&progress);
  EXPECT_EQ(client.GetText(server.Url() + "/c"), "abcdefgh");
  EXPECT_THAT(progress.events,
              ElementsAre("begin 3", "work 3", "end", "begin 5", "work 5", "end"));
}

// Without Content-Length or chunking, the body runs until the server closes, and its total is
// reported as 0. The 204 and zero-length answers report nothing. The 100 Continue answer is
// skipped before the real one. A body shorter than its length is returned as received, with no
// failure.
TEST(Bodies, KindsOfBodyAndTheirProgress) {
  struct Row {
    const char* name;
    std::string answer;
    std::string body;
    std::vector<std::string> events;
  } rows[] = {
      {"until the server closes", "HTTP/1.0 200 OK\r\n\r\nhello", "hello",
       {"begin 0", "work 5", "end"}},
      {"no content", "HTTP/1.1 204 No Content\r\n\r\n", "", {}},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", {}},
      {"continue first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       "ok", {"begin 2", "work 2", "end"}},
      {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd", "abcd",
       {"begin 10", "work 4", "end"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server([&](ServerConnection& c, int) {
      c.ReadRequest();
      c.Send(row.answer);
    });
    HttpClient client(kQuick);
    ProgressRecorder progress;
    client.SetProgress(&progress);
    EXPECT_EQ(client.GetText(server.Url() + "/b"), row.body);
    EXPECT_EQ(progress.events, row.events);
  }
}

// Every row fails with its status line as the text: a redirect, a 200 that carries Location, 404,
// 304, and 500 in HTTP/1.0. The buffer keeps its old bytes, no progress is reported, and the
// server sees exactly one request, so no Location is followed.
TEST(Outcome, FailedAnswersRaiseTheirStatusLine) {
  struct Row {
    const char* name;
    std::string answer;
    std::string failure;
  } rows[] = {
      {"redirect", Answer("HTTP/1.1 301 Moved Permanently", "moved", "Location: http://x/\r\n"),
       "HTTP/1.1 301 Moved Permanently"},
      {"success with Location", Answer("HTTP/1.1 200 OK", "", "Location: http://x/\r\n"),
       "HTTP/1.1 200 OK"},
      {"not found", Answer("HTTP/1.1 404 Not Found", "<html>missing</html>"),
       "HTTP/1.1 404 Not Found"},
      {"not modified", "HTTP/1.1 304 Not Modified\r\n\r\n", "HTTP/1.1 304 Not Modified"},
      {"server error, old version", Answer("HTTP/1.0 500 Internal Server Error", "x"),
       "HTTP/1.0 500 Internal Server Error"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(AnswerEach(row.answer));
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

// The second timeout is 10 s, yet the 91 missing body bytes are awaited only for about the third
// timeout, 300 ms. The failure arrives no earlier than 250 ms and well before 3 s.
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

// A 407 fails at once with its status line. The server receives exactly one request, so the client
// never tries the proxy again.
TEST(Outcome, ProxyRefusalIsNotRetried) {
  TestServer proxy(AnswerEach(Answer("HTTP/1.1 407 Proxy Authentication Required", "denied",
                                     "Proxy-Authenticate: Basic realm=\"proxy\"\r\n")));
  HttpClient client(kQuick);
  client.SetProxy({"127.0.0.1", proxy.Port(), true, "user", "wrong"});
  EXPECT_EQ(FailureText([&] { client.GetText("http://endpoint.example/velic/server.php?mode=ping"); }),
            "HTTP/1.1 407 Proxy Authentication Required");
  EXPECT_EQ(proxy.Requests().size(), 1u);
}

// A null script leaves nothing listening, so connecting is refused with 10061. A close before the
// status line gives a text without a number. Silence past the 300 ms second timeout gives 10060.
// Each row must fail within 3 s.
TEST(Transport, FailuresCarryWinsockNumbersAndTexts) {
  struct Row {
    const char* name;
    TestServer::Script script;  // nullptr: nothing listens
    std::string failure;
  } rows[] = {
      {"refused", nullptr, "Socket Error # 10061\r\nConnection refused."},
      {"closed before the status line", [](ServerConnection& c, int) { c.ReadRequest(); },
       "Connection Closed Gracefully."},
      {"silent server",
       [](ServerConnection& c, int) {
         c.ReadRequest();
         c.WaitForClose();
       },
       "Socket Error # 10060\r\nConnection timed out."},
  };
  HttpClient client({2000ms, 300ms, 300ms});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<TestServer> server;
    if (row.script) server.emplace(row.script);
    // UnusedPort supplies a port with no listener for the refused case.
    const std::string url = server ? server->Url() + "/"
                                   : "http://127.0.0.1:" + std::to_string(TestServer::UnusedPort()) + "/";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureText([&] { client.GetText(url); }), row.failure);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
  }
  // After all that the client works as before.
  TestServer fine(AnswerEach(Answer("HTTP/1.1 200 OK", "ok")));
  // The same client, after every failure above, still completes a normal request.
  EXPECT_EQ(client.GetText(fine.Url() + "/"), "ok");
}

TEST(Transport, ConnectingPastItsDeadlineTimesOut) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "ok")));
  HttpClient client({0ms, 2000ms, 300ms});  // the deadline has passed before the look-up ends
  EXPECT_EQ(FailureText([&] { client.GetText(server.Url() + "/"); }),
            "Socket Error # 10060\r\nConnection timed out.");
  // The server saw no request, so nothing was sent once the deadline had passed.
  EXPECT_TRUE(server.Requests().empty());
}

TEST(Transport, ProxyWithPortZeroFailsToConnect) {
  HttpClient client(kQuick);
  client.SetProxy({"127.0.0.1", 0, false, "", ""});
  // Only the 100xx range of the error number is checked, not its exact value.
  EXPECT_THAT(FailureText([&] { client.GetText("http://endpoint.example/"); }),
              StartsWith("Socket Error # 100"));
}

// Each malformed answer fails with a text containing its detail. The buffer stays empty even when
// part of the body had arrived.
TEST(Malformed, BrokenAnswersFailClearlyAndFillNothing) {
  struct Row {
    const char* name;
    std::string answer;
    std::string detail;
  } rows[] = {
      {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
       "неверный размер блока"},
      {"conflicting lengths", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nabcde",
       "длина"},
      {"header without its end", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", "заголовок оборван"},
      {"not HTTP at all", "SSH-2.0-OpenSSH\r\n\r\n", "Некорректный ответ сервера"},
      {"chunked body cut off", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
       "Connection Closed Gracefully."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server([&](ServerConnection& c, int) {
      c.ReadRequest();
      c.Send(row.answer);
    });
    HttpClient client(kQuick);
    ProgressRecorder progress;
    client.SetProgress(&progress);
    ByteBuffer buffer;
    EXPECT_THAT(FailureText([&] { client.GetFile(server.Url() + "/f", buffer); }),
                HasSubstr(row.detail));
    EXPECT_TRUE(buffer.empty());
    // Every begun transfer report is ended.
    const auto begins = std::count_if(progress.events.begin(), progress.events.end(),
                                      [](const std::string& e) { return e.rfind("begin", 0) == 0; });
    // Each begun progress report must be ended, even when the transfer fails midway.
    EXPECT_EQ(begins, std::count(progress.events.begin(), progress.events.end(), "end"));
  }
}

// Two requests to one server share a single kept-open connection.
TEST(Connection, KeptOpenAndReusedForTheSameServer) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "same")));
  HttpClient client(kQuick);
  EXPECT_EQ(client.GetText(server.Url() + "/1"), "same");
  EXPECT_EQ(client.GetText(server.Url() + "/2"), "same");
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(server.Requests().size(), 2u);
}

// SetProxy drops the open connection, so the request through the proxy needs a second connection
// even though it reaches the same listening port.
TEST(Connection, ChangeOfProxyClosesIt) {
  TestServer server(AnswerEach(Answer("HTTP/1.1 200 OK", "a")));
  HttpClient client(kQuick);
  client.GetText(server.Url() + "/1");
  client.SetProxy({"127.0.0.1", server.Port(), false, "", ""});
  client.GetText("http://elsewhere.example/2");
  EXPECT_EQ(server.Connections(), 2);
  EXPECT_THAT(server.Requests().back(), StartsWith("GET http://elsewhere.example:80/2 "));
}

// A kept connection can end three ways: the server closes it 20 ms after answering, it announces
// Connection: close, or it reads the next request and drops it unanswered. In each case the second
// GetText still returns "x" over a second connection. So a request lost on a kept connection is
// sent again on a new one.
TEST(Connection, ServerSaysCloseOrClosedWhileIdle) {
  struct Row {
    const char* name;
    TestServer::Script script;
  } rows[] = {
      {"closed while idle",
       [](ServerConnection& c, int) {
         c.ReadRequest();
         c.Send(Answer("HTTP/1.1 200 OK", "x"));
         c.Pause(20ms);
         c.Close();
       }},
      {"Connection: close",
       [](ServerConnection& c, int) {
         c.ReadRequest();
         c.Send(Answer("HTTP/1.1 200 OK", "x", "Connection: close\r\n"));
         c.WaitForClose();
       }},
      {"closed as the next request came",
       [](ServerConnection& c, int index) {
         c.ReadRequest();
         c.Send(Answer("HTTP/1.1 200 OK", "x"));
         if (index == 0) c.ReadRequest();  // and drop it unanswered
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(row.script);
    HttpClient client(kQuick);
    EXPECT_EQ(client.GetText(server.Url() + "/1"), "x");
    // The pause lets the first row's close, 20 ms after the answer, happen before the second
    // request.
    ServerConnection::Pause(100ms);
    EXPECT_EQ(client.GetText(server.Url() + "/2"), "x");
    EXPECT_EQ(server.Connections(), 2);
  }
}

}  // namespace
}  // namespace vel::net
