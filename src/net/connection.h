#pragma once
// One TCP connection whose every operation has a deadline. Beast's and Asio's blocking
// calls cannot time out, so each operation is started asynchronously and the I/O context
// is run right here, on the caller's thread, until it completes or its deadline passes.
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace vel::net {

class Connection {
 public:
  using Clock = std::chrono::steady_clock;

  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool IsOpen() const { return socket_.is_open(); }
  // Looks the host up and connects; asio::error::timed_out once `timeout` has passed.
  boost::system::error_code Open(const std::string& host, int port,
                                 std::chrono::milliseconds timeout);
  boost::system::error_code Write(std::string_view bytes, Clock::time_point deadline);
  // Reads what has arrived, at most `size` bytes; asio::error::eof when the server closed.
  boost::system::error_code ReadSome(char* data, std::size_t size, Clock::time_point deadline,
                                     std::size_t& count);
  // An idle connection the server has closed (or sent something on) is no use any more.
  bool StillOpenWhileIdle();
  void Close();

 private:
  // Runs the started operation until `done` or the deadline; on the deadline cancels it.
  bool RunUntil(const bool& done, Clock::time_point deadline);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::resolver resolver_;
  boost::asio::ip::tcp::socket socket_;
};

}  // namespace vel::net
