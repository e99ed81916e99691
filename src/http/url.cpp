/*
 * Turns an operator-typed http address into the host, port and request target a request needs.
 * Anything it cannot use throws RequestFailure, quoting the text as given. HostWithPort puts host
 * and port back together.
 */
#include "http/url.h"

#include <algorithm>
#include <charconv>

#include "http/http_client.h"

namespace vel::http {
namespace {

constexpr std::string_view kScheme = "http://";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
         });
}

[[noreturn]] void BadUrl(std::string_view text) { throw RequestFailure("Неверный адрес: " + std::string(text)); }

}  // namespace

Url ParseUrl(std::string_view text) {
  std::string cleaned(text.substr(0, text.find('#')));
  std::replace(cleaned.begin(), cleaned.end(), '\\', '/');
  if (!StartsWithNoCase(cleaned, kScheme)) BadUrl(text);
  std::string_view rest = std::string_view(cleaned).substr(kScheme.size());
  const auto path_at = rest.find_first_of("/?");
  std::string_view authority = rest.substr(0, path_at);
  Url url;
  url.target = path_at == std::string_view::npos ? "/" : std::string(rest.substr(path_at));
  if (url.target.front() == '?') url.target.insert(0, "/");
  if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole remainder after the last colon must be digits in 1..65535: "h:", "h:80x" and "h:0"
    // are all rejected.
    if (ec != std::errc() || end != port.data() + port.size() || value <= 0 || value > 65535) {
      BadUrl(text);
    }
    url.port = value;
    authority = authority.substr(0, colon);
  }
  if (authority.empty()) BadUrl(text);
  url.host = std::string(authority);
  return url;
}

std::string HostWithPort(const Url& url) {
  return url.port == 80 ? url.host : url.host + ":" + std::to_string(url.port);
}

}  // namespace vel::http
