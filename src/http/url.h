#pragma once
// The parts of an "http://host[:port]/path?query" address that a request needs.
#include <string>
#include <string_view>

namespace vel::http {

struct Url {
  std::string host;
  int port = 80;
  std::string target;  // path and query, "/" at least
};

// Backslashes become "/" and everything from the first "#" on is left out, as the
// request is sent. Throws RequestFailure for anything but an http address.
Url ParseUrl(std::string_view text);

// "host" for port 80, else "host:port".
std::string HostWithPort(const Url& url);

}  // namespace vel::http
