#pragma once
// Records the client's progress reports as "begin N", "work N", "end".
#include <string>
#include <vector>

#include "net/progress.h"

namespace vel::net::testing {

class ProgressRecorder : public ProgressSink {
 public:
  void Begin(std::int64_t total) override { events.push_back("begin " + std::to_string(total)); }
  void Work(std::int64_t count) override {
    events.push_back("work " + std::to_string(count));
    counts.push_back(count);
  }
  void End() override { events.push_back("end"); }

  std::vector<std::string> events;
  std::vector<std::int64_t> counts;
};

}  // namespace vel::net::testing
