#pragma once
// One round of downloads through the panel's client: a fresh client (and its kept-alive
// connection) fetching the same body again and again for at least `seconds`.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "measure.h"
#include "net/http_client.h"
#include "net/progress.h"

namespace vel::bench {

class NoProgress : public net::ProgressSink {
 public:
  void Begin(std::int64_t) override {}
  void Work(std::int64_t) override {}
  void End() override {}
};

// Bytes per second; a body of any other size than `body_size` ends the benchmark.
inline double DownloadRound(const std::string& url, net::ProgressSink& sink, std::size_t body_size,
                            double seconds) {
  net::HttpClient client;
  client.SetProgress(&sink);
  return RatePerSecond(seconds, [&] {
    net::ByteBuffer buffer;
    client.GetFile(url, buffer);
    if (buffer.size() != body_size) {
      std::fprintf(stderr, "the client got %zu bytes instead of %zu\n", buffer.size(), body_size);
      std::exit(1);
    }
    return static_cast<double>(buffer.size());
  });
}

}  // namespace vel::bench
