/*
 * Answers HTTP requests on a loopback port picked by the system, for a client under test. One
 * accept thread starts a new thread per connection; each connection thread reads only up to the
 * blank line that ends a request's headers and answers with the prebuilt head and body.
 * Destruction sets `stopping_`, connects a throwaway socket to release the blocking accept, and
 * then joins the accept thread and every connection thread, which end only once their peer has
 * closed or the socket errs.
 */
#pragma once
// A loopback HTTP server that answers every request on a connection with the same body and its
// Content-Length, as fast as the socket takes it: the download benchmarks measure the client,
// not the server.
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace vel::bench {

class LoopbackServer {
 public:
  explicit LoopbackServer(std::size_t body_size)
      : acceptor_(io_, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    body_.assign(body_size, 'Z');
    head_ = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_size) + "\r\n\r\n";
    thread_ = std::thread([this] { Accept(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    boost::asio::ip::tcp::socket waker(io_);
    boost::system::error_code ec;
    // The connection only has to wake `accept`; its error is ignored.
    waker.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
    for (auto& t : connections_) t.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/big"; }
  std::size_t BodySize() const { return body_.size(); }

 private:
  void Accept() {
    while (true) {
      auto socket = std::make_shared<boost::asio::ip::tcp::socket>(io_);
      boost::system::error_code ec;
      acceptor_.accept(*socket, ec);
      // Checked after `accept` returns, so the waking connection is dropped instead of being
      // served.
      if (stopping_) return;
      if (ec) continue;
      connections_.emplace_back([this, socket] { Serve(*socket); });
    }
  }
  void Serve(boost::asio::ip::tcp::socket& socket) {
    std::string unread;
    char data[4096];
    boost::system::error_code ec;
    while (true) {
      // Leftover bytes stay in `unread`, so pipelined requests are each answered in turn: with
      // "GET /a ...\r\n\r\nGET /b ...\r\n\r\n" buffered, two replies go out before the next read.
      // Request bodies are not expected and are not skipped.
      const auto end = unread.find("\r\n\r\n");
      if (end == std::string::npos) {
        const std::size_t n = socket.read_some(boost::asio::buffer(data), ec);
        if (ec) return;
        unread.append(data, n);
        continue;
      }
      unread.erase(0, end + 4);
      // Head and body go out as one gathered write, with no copy into a joined buffer.
      const std::array<boost::asio::const_buffer, 2> parts{boost::asio::buffer(head_), boost::asio::buffer(body_)};
      boost::asio::write(socket, parts, ec);
      if (ec) return;
    }
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::string head_, body_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> connections_;
};

}  // namespace vel::bench
