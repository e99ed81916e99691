#pragma once
// A scriptable HTTP server (and proxy) on 127.0.0.1 with an ephemeral port, running on its
// own thread. It records every request's raw bytes and answers as the test's script says.
// Built for Windows too, so the same tests run under Wine against real Winsock.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace vel::testing {

class TestServer;

// Set once on one thread, awaited on another: a step that must wait for the other side.
class Signal {
 public:
  void Set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    set_cv_.notify_all();
  }
  // False when `limit` passed first; the limit only keeps a broken client from hanging a test.
  bool WaitFor(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return set_cv_.wait_for(lock, limit, [&] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable set_cv_;
  bool set_ = false;
};

// One accepted connection as the script sees it.
class ServerConnection {
 public:
  ServerConnection(TestServer& server, boost::asio::ip::tcp::socket socket);

  // "http://127.0.0.1:<port>" of the server this connection came to.
  std::string ServerUrl() const;
  // One request up to its empty line, recorded; "" when the client closed first.
  std::string ReadRequest();
  void Send(std::string_view bytes);
  static void Pause(std::chrono::milliseconds time);
  // Blocks until the client closes the connection.
  void WaitForClose();
  // Ends the connection at once, the way a server that drops idle connections does.
  void Close();

 private:
  friend class TestServer;
  std::size_t Receive(char* data, std::size_t size, boost::system::error_code& ec);

  TestServer& server_;
  boost::asio::ip::tcp::socket socket_;
  std::string unread_;
};

class TestServer {
 public:
  // Called for each accepted connection, in order; `index` counts from 0.
  using Script = std::function<void(ServerConnection& connection, int index)>;

  explicit TestServer(Script script);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string Url() const;
  std::vector<std::string> Requests() const;
  int Connections() const;

  // A port that nothing listens on (bound once, then released).
  static int UnusedPort();

 private:
  friend class ServerConnection;
  void Serve();
  void Record(std::string request);
  bool Stopping() const;

  Script script_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  int connections_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// A full answer with Content-Length.
std::string Answer(std::string_view status_line, std::string_view body, std::string_view extra_headers = "");

}  // namespace vel::testing
