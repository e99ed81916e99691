// A loopback server sends 64 MiB with Content-Length; the panel's client (progress going to
// a no-op) and curl fetch it in turn, several rounds. Prints both throughputs and the ratio
// of the medians; the client should reach at least 0.8 of curl.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "net/http_client.h"
#include "net/progress.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBodySize = 64u * 1024 * 1024;
constexpr int kRounds = 5;

class LoopbackServer {
 public:
  LoopbackServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    body_.assign(kBodySize, 'Z');
    head_ = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodySize) + "\r\n\r\n";
    thread_ = std::thread([this] { Accept(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    tcp::socket waker(io_);
    boost::system::error_code ec;
    waker.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
    for (auto& t : connections_) t.join();
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/big";
  }

 private:
  void Accept() {
    while (true) {
      auto socket = std::make_shared<tcp::socket>(io_);
      boost::system::error_code ec;
      acceptor_.accept(*socket, ec);
      if (stopping_) return;
      if (ec) continue;
      connections_.emplace_back([this, socket] { Serve(*socket); });
    }
  }
  void Serve(tcp::socket& socket) {
    std::string unread;
    char data[4096];
    boost::system::error_code ec;
    while (true) {
      const auto end = unread.find("\r\n\r\n");
      if (end == std::string::npos) {
        const std::size_t n = socket.read_some(asio::buffer(data), ec);
        if (ec) return;
        unread.append(data, n);
        continue;
      }
      unread.erase(0, end + 4);
      const std::array<asio::const_buffer, 2> parts{asio::buffer(head_), asio::buffer(body_)};
      asio::write(socket, parts, ec);
      if (ec) return;
    }
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::string head_, body_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;
};

class NoProgress : public vel::net::ProgressSink {
 public:
  void Begin(std::int64_t) override {}
  void Work(std::int64_t count) override { last_ = count; }
  void End() override {}
  std::int64_t last_ = 0;
};

double ClientRound(const std::string& url) {
  vel::net::HttpClient client;
  NoProgress progress;
  client.SetProgress(&progress);
  vel::net::ByteBuffer buffer;
  const auto start = Clock::now();
  client.GetFile(url, buffer);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (buffer.size() != kBodySize) std::fprintf(stderr, "client got %zu bytes\n", buffer.size());
  return static_cast<double>(buffer.size()) / seconds;
}

double CurlRound(const std::string& url) {
  const std::string command =
      "curl -s -o /dev/null -w '%{size_download} %{time_total}' '" + url + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  double size = 0, seconds = 0;
  if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &size, &seconds) != 2 || seconds <= 0) {
    std::fprintf(stderr, "curl failed\n");
    return 0;
  }
  return size / seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  LoopbackServer server;
  std::vector<double> client, curl;
  for (int round = 0; round < kRounds; ++round) {
    client.push_back(ClientRound(server.Url()));
    curl.push_back(CurlRound(server.Url()));
    std::printf("round %d: client %.1f MiB/s, curl %.1f MiB/s\n", round + 1,
                client.back() / (1 << 20), curl.back() / (1 << 20));
  }
  const double ratio = Median(client) / Median(curl);
  std::printf("median: client %.1f MiB/s, curl %.1f MiB/s, ratio %.2f\n",
              Median(client) / (1 << 20), Median(curl) / (1 << 20), ratio);
  return 0;
}
