#pragma once
// Cookies from every response, kept in memory for the run and sent back by host and path.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel::http {

// The date of an Expires attribute in any of the forms servers send ("Sun, 06 Nov 1994
// 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994", ...);
// two-digit years 70-99 are 19xx, the others 20xx. nullopt when it is not a date.
std::optional<std::chrono::sys_seconds> ParseCookieDate(std::string_view text);

class CookieJar {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  explicit CookieJar(Clock now = std::chrono::system_clock::now) : now_(std::move(now)) {}

  // One "Set-Cookie" value received for a request to `host` at `target`. A Max-Age of 0 or
  // less, or else an Expires in the past, deletes the stored cookie of that name instead.
  void Store(std::string_view host, std::string_view target, std::string_view set_cookie);
  // "name=value; name=value" for a request, longer paths first; "" when none applies.
  std::string HeaderFor(std::string_view host, std::string_view target) const;

 private:
  struct Cookie {
    std::string name, value;
    std::string domain;     // lower case
    bool host_only = true;  // no Domain attribute: this host exactly
    std::string path;
  };
  Clock now_;
  std::vector<Cookie> cookies_;
};

}  // namespace vel::http
