#pragma once
// One TCP connection whose every operation has a deadline. Beast's and Asio's blocking
// calls cannot time out, so each operation is started asynchronously and the I/O context
// is run right here, on the caller's thread, until it completes or its deadline passes. The
// context runs in slices, and between them the window's messages are delivered through the
// command's wait, so the window answers however long the server takes.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include "http/http_client.h"

namespace vel {
class CommandWait;
}  // namespace vel

namespace vel::http {

struct HostAddresses {
  boost::system::error_code ec;
  std::vector<boost::asio::ip::tcp::endpoint> endpoints;
};

// getaddrinfo on the calling thread, through a resolver of its own.
HostAddresses SystemLookup(const std::string& host, int port);

class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Connection(HostLookup lookup = SystemLookup);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The longest the window goes without its messages while an operation waits (and while
  // blocks keep coming: delivering at every block would cost a fast download dearly).
  static constexpr std::chrono::milliseconds kDeliveryInterval{25};

  // nullptr: the operations wait without delivering anything (tools, tests).
  void SetCommandWait(CommandWait* wait) { wait_ = wait; }

  bool IsOpen() const { return socket_.is_open(); }
  // Looks the host up and connects; asio::error::timed_out once `deadline` has passed.
  // A look-up past its deadline is left behind on its own thread: getaddrinfo cannot be
  // cancelled, and neither the next request nor the program's exit may wait for it.
  boost::system::error_code Open(const std::string& host, int port, Clock::time_point deadline);
  boost::system::error_code Write(std::string_view bytes, Clock::time_point deadline);
  // Reads what has arrived, at most `size` bytes; asio::error::eof when the server closed.
  boost::system::error_code ReadSome(char* data, std::size_t size, Clock::time_point deadline, std::size_t& count);
  // An idle connection the server has closed (or sent something on) is no use any more.
  bool StillOpenWhileIdle();
  void Close();

 private:
  // Runs the started operation until `done` or the deadline; on the deadline cancels it.
  bool RunUntil(const bool& done, Clock::time_point deadline);
  // The window's messages, once kDeliveryInterval has passed since they were last delivered.
  void DeliverMessages();

  HostLookup lookup_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  CommandWait* wait_ = nullptr;
  Clock::time_point last_delivery_{};
};

}  // namespace vel::http
