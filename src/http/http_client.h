#pragma once
// The panel's one HTTP client: GET over HTTP/1.1 that returns when the answer is in, used on
// the window's thread (whose messages its waits deliver, see SetCommandWait).
// It sends a fixed set of header lines, keeps cookies for the run, follows no redirect,
// keeps one connection open for reuse and reports the body's progress.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/failure.h"

namespace vel {
class CommandWait;
}  // namespace vel

namespace vel::http {

class ProgressSink;

// Any exchange that does not end in success: its text is what the operator sees
// ("HTTP/1.1 404 Not Found", "Socket Error # 10061" CR LF "Connection refused.", ...).
class RequestFailure : public Failure {
 public:
  using Failure::Failure;
};

// A request that broke off inside the panel itself (out of memory, a fault of the program),
// not because of the network or the server: callers that forgive a server's failure must not
// forgive this one.
class ClientFault : public RequestFailure {
 public:
  using RequestFailure::RequestFailure;
};

struct ProxySettings {
  std::string host;  // empty: no proxy
  int port = 0;
  bool basic_auth = false;
  std::string user;
  std::string password;
};

// How long the client waits before it gives up with "Connection timed out.".
struct Timeouts {
  std::chrono::milliseconds connect{30000};    // name look-up and connecting
  std::chrono::milliseconds read{60000};       // without a byte from the server
  std::chrono::milliseconds error_body{2000};  // reading the body of a failed answer
  // A text answer (login, ping, versions) is small: a server that trickles one byte at a time
  // must not hold the window for ever. Downloads keep only the idle rule above.
  std::chrono::milliseconds text_total{120000};
};

// The addresses of a host, or why there are none (net/connection.h).
struct HostAddresses;
// Looks a host up, blocking; the system's resolver unless a test puts its own in its place.
using HostLookup = std::function<HostAddresses(const std::string& host, int port)>;

// Leaves the bytes a buffer grows by uninitialised: the body is read straight into its buffer,
// and zeroing the room first would be one more pass over every byte.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

using ByteBuffer = std::vector<char, UninitialisedAllocator<char>>;

class HttpClient {
 public:
  explicit HttpClient(Timeouts timeouts = {});
  HttpClient(Timeouts timeouts, HostLookup lookup);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const ProxySettings& Proxy() const;
  void SetProxy(ProxySettings proxy);

  // nullptr: no progress reports. The sink must outlive the requests.
  void SetProgress(ProgressSink* sink);
  // Where a request waits for the network, delivering the window's messages meanwhile;
  // nullptr: it waits without. Must outlive the requests.
  void SetCommandWait(CommandWait* wait);

  // The response body's bytes unchanged; an empty body gives "".
  std::string GetText(std::string_view url);
  // The response body into `buffer`, which is left untouched when the request fails.
  void GetFile(std::string_view url, ByteBuffer& buffer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vel::http
