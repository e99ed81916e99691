#pragma once
// Records the client's progress reports as "begin N", "work N", "end". A test server's
// script may wait for a report, so it sends its next bytes only once the client has
// taken the previous ones.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/progress.h"

namespace vel::testing {

class ProgressRecorder : public http::ProgressSink {
 public:
  void Begin(std::int64_t total) override { Record("begin " + std::to_string(total), -1); }
  void Work(std::int64_t count) override { Record("work " + std::to_string(count), count); }
  void End() override { Record("end", -1); }

  // Until `times` reports starting with `kind` ("begin", "work", "end") have come; false
  // when `limit` passed first (the limit only keeps a broken client from hanging a test).
  bool WaitFor(std::string_view kind, std::size_t times, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
      std::size_t seen = 0;
      for (const std::string& e : events) seen += e.rfind(kind, 0) == 0 ? 1 : 0;
      return seen >= times;
    });
  }
  // Until a work report of at least `count` bytes has come.
  bool WaitForWork(std::int64_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return !counts.empty() && counts.back() >= count; });
  }

  // Read them once the request has returned.
  std::vector<std::string> events;
  std::vector<std::int64_t> counts;

 private:
  void Record(std::string event, std::int64_t count) {
    {
      std::lock_guard lock(mutex_);
      events.push_back(std::move(event));
      if (count >= 0) counts.push_back(count);
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace vel::testing
