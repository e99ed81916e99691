#include "support/test_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

namespace vel::testing {

namespace asio = boost::asio;
using asio::ip::tcp;

ServerConnection::ServerConnection(TestServer& server, tcp::socket socket)
    : server_(server), socket_(std::move(socket)) {}

std::string ServerConnection::ServerUrl() const { return server_.Url(); }

// Bytes past the first request stay in unread_ for the next call, so pipelined requests come out
// one at a time. A read error or a close returns empty, even if partial bytes were buffered.
std::string ServerConnection::ReadRequest() {
  char data[4096];
  for (;;) {
    if (const auto end = unread_.find("\r\n\r\n"); end != std::string::npos) {
      std::string request = unread_.substr(0, end + 4);
      unread_.erase(0, end + 4);
      server_.Record(request);
      return request;
    }
    boost::system::error_code ec;
    const std::size_t n = Receive(data, sizeof data, ec);
    if (ec) return {};
    unread_.append(data, n);
  }
}

// Polls, so a script waiting on a client that outlives the server ends with the server
// (a blocked read is not woken by another thread everywhere, Wine included).
std::size_t ServerConnection::Receive(char* data, std::size_t size, boost::system::error_code& ec) {
  socket_.non_blocking(true, ec);
  for (;;) {
    const std::size_t n = socket_.read_some(asio::buffer(data, size), ec);
    // Data, end of file and any other error all go back to the caller with ec as the read set it.
    if (ec != asio::error::would_block) return n;
    if (server_.Stopping()) {
      ec = asio::error::operation_aborted;
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ServerConnection::Send(std::string_view bytes) {
  boost::system::error_code ec;
  asio::write(socket_, asio::buffer(bytes.data(), bytes.size()), ec);
}

void ServerConnection::Pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

void ServerConnection::WaitForClose() {
  char data[4096];
  boost::system::error_code ec;
  while (!ec) Receive(data, sizeof data, ec);
}

void ServerConnection::Close() {
  boost::system::error_code ec;
  socket_.shutdown(tcp::socket::shutdown_both, ec);
  socket_.close(ec);
}

TestServer::TestServer(Script script)
    : script_(std::move(script)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
  thread_ = std::thread([this] { Serve(); });
}

// stopping_ is set before the waking connection arrives, so Serve returns instead of running the
// script on it.
TestServer::~TestServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Wake the blocked accept with a connection of our own.
  boost::system::error_code ec;
  tcp::socket waker(io_);
  waker.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
  thread_.join();
}

void TestServer::Serve() {
  for (int index = 0;; ++index) {
    tcp::socket socket(io_);
    boost::system::error_code ec;
    acceptor_.accept(socket, ec);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      // A failed accept is skipped, but the loop still advances index, so script indexes count
      // accept attempts.
      if (ec) continue;
      ++connections_;
    }
    // Turning Nagle off lets small answers go out at once.
    socket.set_option(tcp::no_delay(true), ec);
    ServerConnection connection(*this, std::move(socket));
    script_(connection, index);
    if (connection.socket_.is_open()) {
      // Closing at once can make Windows loopback drop the last bytes sent.
      connection.socket_.shutdown(tcp::socket::shutdown_send, ec);
      ServerConnection::Pause(std::chrono::milliseconds(30));
      connection.socket_.close(ec);
    }
  }
}

bool TestServer::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void TestServer::Record(std::string request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

std::string TestServer::Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> TestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int TestServer::Connections() const {
  std::lock_guard lock(mutex_);
  return connections_;
}

// The acceptor closes on return, so the port is free but has no listener until something else
// takes it.
int TestServer::UnusedPort() {
  asio::io_context io;
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return acceptor.local_endpoint().port();
}

// For example, a body of "hi" gives the status line, "Content-Length: 2", an empty line and then
// "hi". extra_headers go in exactly as given, so each one needs its own trailing CRLF.
std::string Answer(std::string_view status_line, std::string_view body, std::string_view extra_headers) {
  return std::string(status_line) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         std::string(extra_headers) + "\r\n" + std::string(body);
}

}  // namespace vel::testing
