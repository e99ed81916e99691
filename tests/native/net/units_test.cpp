// The client's small parts: addresses, request bytes, cookies and socket failure texts.
#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

#include "net/cookie_jar.h"
#include "net/request_bytes.h"
#include "net/socket_errors.h"
#include "net/url.h"

namespace vel::net {
namespace {

// Each row gives the host, port and request target ParseUrl must yield. The port is 80 when none
// is written, backslashes become slashes, the scheme is matched in any case and a missing path is
// sent as "/". Everything from the first '#' on is dropped, so "/p?pass=a#b#c" is sent as
// "/p?pass=a".
TEST(Url, PartsOfTheAddressAsSent) {
  struct Row {
    const char* text;
    const char* host;
    int port;
    const char* target;
  } rows[] = {
      {"http://files.example/upload/online.php?client=1", "files.example", 80,
       "/upload/online.php?client=1"},
      {"http://127.0.0.1:18080\\velic\\server.php?mode=ping", "127.0.0.1", 18080,
       "/velic/server.php?mode=ping"},
      {"HTTP://x.example?a=1#frag", "x.example", 80, "/?a=1"},
      {"http://x.example/p?pass=a#b#c", "x.example", 80, "/p?pass=a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const Url url = ParseUrl(row.text);
    EXPECT_EQ(url.host, row.host);
    EXPECT_EQ(url.port, row.port);
    EXPECT_EQ(url.target, row.target);
  }
  // Each of these must throw RequestFailure: a scheme other than http, an empty host, a port of 0
  // or 99999, and text with no scheme at all.
  for (const char* bad : {"ftp://x/", "http://", "http://x:0/", "http://x:99999/", "x.example"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseUrl(bad), RequestFailure);
  }
}

// Output length is always a multiple of four: one input byte gives two characters and "==", two
// bytes give three and "=". The last row checks that bytes above 0x7F are read as unsigned.
TEST(Base64, StandardAlphabetAndPadding) {
  const std::pair<const char*, const char*> rows[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
      {"user:pass", "dXNlcjpwYXNz"}, {"\xFF\xFE\xFD?>", "//79Pz4="}};
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(out);
    EXPECT_EQ(Base64(in), out);
  }
}

// A cookie without Path takes the target's directory, here "/upload". Paths match only on whole
// segments, so "/uploads/x" gets no a. A Domain the host does not end in is dropped, host case is
// ignored, and longer paths come first in the header.
TEST(CookieJar, SentBackByHostAndPath) {
  CookieJar jar;
  jar.Store("files.example", "/upload/online.php?x=1", "a=1");  // default path /upload
  jar.Store("files.example", "/", "b=2; Path=/; HttpOnly");
  jar.Store("files.example", "/", "c=3; Domain=.example; Path=/velic");
  jar.Store("files.example", "/", "evil=1; Domain=other.example");  // not its domain
  jar.Store("files.example", "/", "b=22; Path=/");                  // replaces b
  struct Row {
    const char* host;
    const char* target;
    const char* header;
  } rows[] = {
      {"files.example", "/upload/vel_service.exe?42", "a=1; b=22"},
      {"files.example", "/uploads/x", "b=22"},
      {"endpoint.example", "/velic/server.php?mode=ping", "c=3"},
      {"FILES.example", "/velic/x", "c=3; b=22"},
      {"other.example", "/", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.host) + row.target);
    EXPECT_EQ(jar.HeaderFor(row.host, row.target), row.header);
  }
  // Max-Age=0 removes b, and no remaining cookie's path covers "/", so the header is empty.
  jar.Store("files.example", "/", "b=gone; Path=/; Max-Age=0");
  EXPECT_EQ(jar.HeaderFor("files.example", "/"), "");
}

// The expected texts are fixed strings of a number and a message for each code, not whatever the
// platform itself would print for that code.
TEST(SocketErrors, OurOwnNumbersAndTexts) {
  namespace ae = boost::asio::error;
  struct Row {
    boost::system::error_code code;
    const char* text;
  } rows[] = {
      {ae::connection_refused, "Socket Error # 10061\r\nConnection refused."},
      {ae::host_not_found, "Socket Error # 11001\r\nHost not found."},
      {ae::timed_out, "Socket Error # 10060\r\nConnection timed out."},
      {ae::connection_reset, "Socket Error # 10054\r\nConnection reset by peer."},
      {ae::network_unreachable, "Socket Error # 10051\r\nNetwork is unreachable."},
      {ae::connection_aborted, "Socket Error # 10053\r\nSoftware caused connection abort."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(SocketErrorText(row.code), row.text);
  }
}

}  // namespace
}  // namespace vel::net
