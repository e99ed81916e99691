#pragma once
// One round of downloads through the panel's client: a fresh client (and its kept-alive
// connection) fetching the same body again and again for at least `seconds`.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "http/http_client.h"
#include "http/progress.h"
#include "measure.h"
#include "platform/command_wait.h"

namespace vel::bench {

class NoProgress : public http::ProgressSink {
 public:
  void Begin(std::int64_t) override {}
  void Work(std::int64_t) override {}
  void End() override {}
};

// Bytes per second; a body of any other size than `body_size` ends the benchmark. `wait`: where
// the client delivers the window's messages meanwhile, as the panel's does.
inline double DownloadRound(const std::string& url, http::ProgressSink& sink, std::size_t body_size, double seconds,
                            CommandWait* wait = nullptr) {
  http::HttpClient client;
  client.SetProgress(&sink);
  client.SetCommandWait(wait);
  return RatePerSecond(seconds, [&] {
    http::ByteBuffer buffer;
    client.GetFile(url, buffer);
    if (buffer.size() != body_size) {
      std::fprintf(stderr, "the client got %zu bytes instead of %zu\n", buffer.size(), body_size);
      std::exit(1);
    }
    return static_cast<double>(buffer.size());
  });
}

}  // namespace vel::bench
