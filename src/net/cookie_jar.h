#pragma once
// Cookies from every response, kept in memory for the run and sent back by host and path.
#include <string>
#include <string_view>
#include <vector>

namespace vel::net {

class CookieJar {
 public:
  // One "Set-Cookie" value received for a request to `host` at `target`.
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
  std::vector<Cookie> cookies_;
};

}  // namespace vel::net
