#include "http/connection.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

#include "platform/command_wait.h"

namespace vel::http {
namespace {

namespace asio = boost::asio;
using boost::system::error_code;

// Shared with the completion handler, so a handler that only runs after its deadline
// (a cancelled connect, say) still writes into live memory.
struct Outcome {
  bool done = false;
  error_code ec;
  std::size_t count = 0;
};

// Shared with the look-up's thread, which may outlive the connection and the client.
struct LookupState {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  HostAddresses found;
};

// `between` runs every `slice` while the look-up lasts.
HostAddresses LookUpUntil(const HostLookup& lookup, const std::string& host, int port,
                          Connection::Clock::time_point deadline, Connection::Clock::duration slice,
                          const std::function<void()>& between) {
  auto state = std::make_shared<LookupState>();
  std::thread([state, lookup, host, port] {
    HostAddresses found;
    try {
      found = lookup(host, port);
    } catch (const std::bad_alloc&) {
      found.ec = asio::error::no_memory;
    } catch (...) {
      found.ec = asio::error::host_not_found;
    }
    {
      std::lock_guard lock(state->mutex);
      state->found = std::move(found);
      state->done = true;
    }
    state->finished.notify_all();
  }).detach();
  std::unique_lock lock(state->mutex);
  for (;;) {
    const auto until = std::min(deadline, Connection::Clock::now() + slice);
    if (state->finished.wait_until(lock, until, [&] { return state->done; })) return std::move(state->found);
    if (Connection::Clock::now() >= deadline) return {asio::error::timed_out, {}};
    lock.unlock();
    between();
    lock.lock();
  }
}

}  // namespace

HostAddresses SystemLookup(const std::string& host, int port) {
  asio::io_context io;
  asio::ip::tcp::resolver resolver(io);
  HostAddresses out;
  const auto results = resolver.resolve(host, std::to_string(port), asio::ip::tcp::resolver::numeric_service, out.ec);
  for (const auto& entry : results) out.endpoints.push_back(entry.endpoint());
  return out;
}

Connection::Connection(HostLookup lookup) : lookup_(std::move(lookup)), socket_(io_) {}

Connection::~Connection() { Close(); }

void Connection::DeliverMessages() {
  if (wait_ == nullptr) return;
  const auto now = Clock::now();
  if (now - last_delivery_ < kDeliveryInterval) return;
  wait_->DeliverMessages();
  last_delivery_ = Clock::now();
}

bool Connection::RunUntil(const bool& done, Clock::time_point deadline) {
  io_.restart();
  bool handed_over = false;  // the window's messages had the thread at some point
  while (!done && Clock::now() < deadline) {
    io_.run_until(wait_ != nullptr ? std::min(deadline, Clock::now() + kDeliveryInterval) : deadline);
    if (io_.stopped()) io_.restart();
    if (!done && wait_ != nullptr) {
      DeliverMessages();
      handed_over = true;
    }
  }
  // What completed while the messages had the thread (a box left open, say) still counts; a
  // deadline that had passed before the wait began is a time-out, however quick the operation.
  if (!done && handed_over) io_.poll();
  if (done) return true;
  // Cancel first and let the operation hand back its buffers, then close: Windows keeps a
  // socket with an operation still pending alive, and the server would never see the close.
  error_code ignored;
  socket_.cancel(ignored);
  io_.restart();
  const auto grace = Clock::now() + std::chrono::milliseconds(200);
  while (!done && Clock::now() < grace) {
    io_.run_until(grace);
    if (io_.stopped()) io_.restart();
  }
  Close();
  return false;
}

error_code Connection::Open(const std::string& host, int port, Clock::time_point deadline) {
  Close();
  DeliverMessages();
  const HostAddresses found =
      LookUpUntil(lookup_, host, port, deadline, kDeliveryInterval, [this] { DeliverMessages(); });
  if (found.ec) return found.ec;
  if (found.endpoints.empty()) return asio::error::host_not_found;
  auto connected = std::make_shared<Outcome>();
  asio::async_connect(socket_, found.endpoints, [connected](const error_code& ec, const auto&) {
    connected->done = true;
    connected->ec = ec;
  });
  if (!RunUntil(connected->done, deadline)) return asio::error::timed_out;
  if (connected->ec) {
    Close();
    return connected->ec;
  }
  error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  return {};
}

error_code Connection::Write(std::string_view bytes, Clock::time_point deadline) {
  DeliverMessages();
  auto written = std::make_shared<Outcome>();
  asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()), [written](const error_code& ec, std::size_t) {
    written->done = true;
    written->ec = ec;
  });
  if (!RunUntil(written->done, deadline)) return asio::error::timed_out;
  return written->ec;
}

error_code Connection::ReadSome(char* data, std::size_t size, Clock::time_point deadline, std::size_t& count) {
  count = 0;
  DeliverMessages();
  // Most reads find bytes already waiting: take them without a round through the context.
  error_code ec;
  socket_.non_blocking(true, ec);
  if (!ec) {
    count = socket_.read_some(asio::buffer(data, size), ec);
    if (ec != asio::error::would_block) return ec;
  }
  auto read = std::make_shared<Outcome>();
  socket_.async_read_some(asio::buffer(data, size), [read](const error_code& ec, std::size_t n) {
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
  socket_.read_some(asio::buffer(&probe, 1), ec);
  return ec == asio::error::would_block;
}

void Connection::Close() {
  error_code ignored;
  if (socket_.is_open()) {
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }
}

}  // namespace vel::http
