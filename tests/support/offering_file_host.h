#pragma once
// A file host on loopback that answers a version query with one response and every other
// request with the program; what it offers can change between requests.
#include <mutex>
#include <string>
#include <vector>

#include "support/test_server.h"

namespace vel::testing {

inline std::string Program(std::size_t size) { return "MZ" + std::string(size - 2, '\x90'); }

class OfferingFileHost {
 public:
  // `version_query`: the request target (with its trailing space) that asks for the version.
  explicit OfferingFileHost(std::string version_query) : version_query_(std::move(version_query)) {}

  // Whole responses: to the version query, and to every other request.
  void Offering(std::string version, std::string program) {
    std::lock_guard lock(mutex_);
    version_ = std::move(version);
    program_ = std::move(program);
  }
  int Port() const { return server_.Port(); }

  // The request targets the host was asked for, in order.
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const std::string& request : server_.Requests()) {
      targets.push_back(request.substr(4, request.find(' ', 4) - 4));
    }
    return targets;
  }

 private:
  const std::string version_query_;
  std::mutex mutex_;
  std::string version_;
  std::string program_;
  testing::TestServer server_{[this](testing::ServerConnection& c, int) {
    for (std::string request; !(request = c.ReadRequest()).empty();) {
      std::lock_guard lock(mutex_);
      c.Send(request.find(version_query_) != std::string::npos ? version_ : program_);
    }
  }};
};

}  // namespace vel::testing
