/*
 * Every operation starts asynchronously on the connection's own I/O context, and RunUntil then
 * drives that context on the caller's thread until the operation's handler sets a shared done flag
 * or the deadline passes. Open looks the host up and connects under one deadline; Write and
 * ReadSome take absolute deadlines from their caller. When a deadline passes, the pending
 * operation is cancelled, given a short grace to finish, and the socket is closed, so the caller
 * must Open again before further use.
 */
#include "net/connection.h"

#include <memory>

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

namespace vel::net {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;

// Shared with the completion handler, so a handler that only runs after its deadline
// (a cancelled look-up, say) still writes into live memory.
struct Outcome {
  // Set only by the completion handler; RunUntil watches it through a reference.
  bool done = false;
  error_code ec;
  std::size_t count = 0;
};

}  // namespace

Connection::Connection() : resolver_(io_), socket_(io_) {}

Connection::~Connection() { Close(); }

bool Connection::RunUntil(const bool& done, Clock::time_point deadline) {
  // A previous run leaves the context stopped, and a stopped context's run_until returns at once
  // without running anything.
  io_.restart();
  while (!done && Clock::now() < deadline) {
    io_.run_until(deadline);
    // The context stops when it runs out of work; restarting keeps the loop waiting until `done`
    // or the deadline.
    if (io_.stopped()) io_.restart();
  }
  if (done) return true;
  // Cancel first and let the operation hand back its buffers, then close: Windows keeps a
  // socket with an operation still pending alive, and the server would never see the close.
  error_code ignored;
  resolver_.cancel();
  socket_.cancel(ignored);
  io_.restart();
  // After cancelling, handlers get up to 200 ms to run; with a cancelled read they usually finish
  // at once with operation_aborted.
  const auto grace = Clock::now() + std::chrono::milliseconds(200);
  while (!done && Clock::now() < grace) {
    io_.run_until(grace);
    if (io_.stopped()) io_.restart();
  }
  Close();
  return false;
}

error_code Connection::Open(const std::string& host, int port,
                            std::chrono::milliseconds timeout) {
  Close();
  // One deadline covers both steps: with a 5000 ms timeout and a look-up taking 1200 ms, the
  // connect has the remaining 3800 ms.
  const auto deadline = Clock::now() + timeout;
  auto resolved = std::make_shared<Outcome>();
  auto endpoints = std::make_shared<asio::ip::tcp::resolver::results_type>();
  // The port is passed as a number string, so no service name is looked up.
  resolver_.async_resolve(host, std::to_string(port), asio::ip::tcp::resolver::numeric_service,
                          [resolved, endpoints](const error_code& ec, auto results) {
                            resolved->done = true;
                            resolved->ec = ec;
                            *endpoints = std::move(results);
                          });
  if (!RunUntil(resolved->done, deadline)) return asio::error::timed_out;
  if (resolved->ec) return resolved->ec;
  auto connected = std::make_shared<Outcome>();
  asio::async_connect(socket_, *endpoints, [connected](const error_code& ec, const auto&) {
    connected->done = true;
    connected->ec = ec;
  });
  if (!RunUntil(connected->done, deadline)) return asio::error::timed_out;
  if (connected->ec) {
    // Closing after a failed connect leaves IsOpen false for the caller.
    Close();
    return connected->ec;
  }
  error_code ignored;
  // Turns off send coalescing so small requests leave at once; a failure here is ignored.
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  return {};
}

error_code Connection::Write(std::string_view bytes, Clock::time_point deadline) {
  auto written = std::make_shared<Outcome>();
  asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()),
                    [written](const error_code& ec, std::size_t) {
                      written->done = true;
                      written->ec = ec;
                    });
  if (!RunUntil(written->done, deadline)) return asio::error::timed_out;
  return written->ec;
}

error_code Connection::ReadSome(char* data, std::size_t size, Clock::time_point deadline,
                                std::size_t& count) {
  // Reset first so a failed or timed-out read reports zero bytes.
  count = 0;
  // Most reads find bytes already waiting: take them without a round through the context.
  error_code ec;
  socket_.non_blocking(true, ec);
  if (!ec) {
    count = socket_.read_some(asio::buffer(data, size), ec);
    // Bytes, end of stream or any other error return at once; only would_block falls through to
    // the asynchronous wait. If the socket cannot be made non-blocking, the read goes asynchronous
    // too.
    if (ec != asio::error::would_block) return ec;
  }
  auto read = std::make_shared<Outcome>();
  socket_.async_read_some(asio::buffer(data, size),
                          [read](const error_code& ec, std::size_t n) {
                            read->done = true;
                            read->ec = ec;
                            read->count = n;
                          });
  if (!RunUntil(read->done, deadline)) return asio::error::timed_out;
  count = read->count;
  return read->ec;
}

bool Connection::StillOpenWhileIdle() {
  if (!socket_.is_open()) return false;
  error_code ec;
  socket_.non_blocking(true, ec);
  if (ec) return false;
  char probe = 0;
  // A would_block answer means the server has neither closed nor sent anything; a received byte is
  // consumed and the result is false.
  socket_.read_some(asio::buffer(&probe, 1), ec);
  return ec == asio::error::would_block;
}

void Connection::Close() {
  error_code ignored;
  // Shutdown before close so the server sees the end; errors are ignored and a closed socket is
  // left as it is.
  if (socket_.is_open()) {
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }
}

}  // namespace vel::net
