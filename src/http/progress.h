#pragma once
// Where the client reports a response body's progress. Only a body being read reports:
// sending the request and reading the status line and header stay silent.
#include <cstdint>

namespace vel::http {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Expected total: the Content-Length, 0 for a body that runs until the server closes,
  // the chunk size for each chunk of a chunked body.
  virtual void Begin(std::int64_t total) = 0;
  // Each chunk of a chunked body after the first: a transfer of its own to report, but the
  // same download (a repaint clock, say, runs on).
  virtual void BeginNextChunk(std::int64_t total) { Begin(total); }
  // Bytes read so far in this transfer.
  virtual void Work(std::int64_t count) = 0;
  virtual void End() = 0;
};

}  // namespace vel::http
