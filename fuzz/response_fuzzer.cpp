// Response bytes → outcome. A loopback server answers every request with the input's bytes
// and closes; whatever the bytes, the client ends in success or a RequestFailure, keeps the
// caller's buffer on failure and leaves no progress transfer open.
#include <arpa/inet.h>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>

#include <unistd.h>

#include "finding.h"
#include "http/http_client.h"
#include "http/progress.h"

namespace {

using namespace std::chrono_literals;
using vel::fuzz::Finding;
using vel::http::ByteBuffer;
using vel::http::HttpClient;
using vel::http::RequestFailure;

// One listening socket for the whole run; each connection gets one answer, then the close.
class AnsweringServer {
 public:
  AnsweringServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Finding("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
    std::thread([this] { Serve(); }).detach();
  }

  int Port() const { return port_; }
  void SetAnswer(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    answer_.assign(bytes);
  }

 private:
  void Serve() {
    for (;;) {
      const int peer = accept(listener_, nullptr, nullptr);
      if (peer < 0) continue;
      // A client that never finishes its request must not stall the server.
      timeval limit{2, 0};
      setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      if (ReadRequest(peer)) {
        std::string answer;
        {
          std::lock_guard lock(mutex_);
          answer = answer_;
        }
        for (std::size_t sent = 0; sent < answer.size();) {
          const ssize_t n = send(peer, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;  // the client gave up early: its outcome is already decided
          sent += static_cast<std::size_t>(n);
        }
      }
      close(peer);
    }
  }

  static bool ReadRequest(int peer) {
    std::string request;
    char block[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const ssize_t n = recv(peer, block, sizeof block, 0);
      if (n <= 0) return false;
      request.append(block, static_cast<std::size_t>(n));
    }
    return true;
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::string answer_;
};

// Progress reports nest properly: begin, work within the transfer, end.
class CheckedProgress : public vel::http::ProgressSink {
 public:
  void Begin(std::int64_t total) override {
    if (open_) Finding("progress begins twice");
    if (total < 0) Finding("negative expected total");
    open_ = true;
    total_ = total;
    last_ = 0;
  }
  void Work(std::int64_t count) override {
    if (!open_) Finding("progress outside a transfer");
    if (count < last_) Finding("progress goes back");
    if (total_ > 0 && count > total_) Finding("progress beyond the expected total");
    last_ = count;
  }
  void End() override {
    if (!open_) Finding("progress ends without a begin");
    open_ = false;
  }
  bool Open() const { return open_; }

 private:
  bool open_ = false;
  std::int64_t total_ = 0, last_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static AnsweringServer* const server = new AnsweringServer;  // lives for the whole run
  server->SetAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string base = "http://127.0.0.1:" + std::to_string(server->Port());

  CheckedProgress progress;
  HttpClient client({1000ms, 500ms, 200ms});
  client.SetProgress(&progress);
  try {
    client.GetText(base + "/velic/server.php?mode=ping");
  } catch (const RequestFailure&) {
  }
  if (progress.Open()) Finding("text request left a transfer open");

  const ByteBuffer untouched{'k', 'e', 'p', 't'};
  ByteBuffer buffer = untouched;
  try {
    client.GetFile(base + "/upload/vel_service.exe?42", buffer);
  } catch (const RequestFailure&) {
    if (buffer != untouched) Finding("a failed download changed the buffer");
  }
  if (progress.Open()) Finding("file request left a transfer open");
  return 0;
}
