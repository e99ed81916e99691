#include "http/http_client.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include <boost/beast/http/error.hpp>

#include "http/connection.h"
#include "http/cookie_jar.h"
#include "http/progress.h"
#include "http/request_bytes.h"
#include "http/response_parser.h"
#include "http/socket_errors.h"
#include "http/url.h"
#include "platform/text.h"

namespace vel::http {
namespace {

namespace asio = boost::asio;
namespace beast_http = boost::beast::http;
using boost::system::error_code;
using Clock = Connection::Clock;

// The most one read takes from the socket, and so the step of the progress reports.
constexpr std::size_t kBlockSize = 32768;
// "100 Continue" answers skipped in a row before the server counts as broken.
constexpr int kMostContinues = 5;

constexpr const char* kOutOfMemoryText = "Недостаточно памяти для ответа сервера.";
constexpr const char* kInternalFailureText = "Внутренняя ошибка при обмене с сервером.";

struct MalformedText {
  beast_http::error error;
  const char* detail;
};

constexpr MalformedText kMalformedTexts[] = {
    {beast_http::error::header_limit, "слишком длинный заголовок"},
    {beast_http::error::body_limit, "слишком большое тело ответа"},
    {beast_http::error::bad_line_ending, "неверный конец строки"},
    {beast_http::error::bad_version, "неверная версия протокола"},
    {beast_http::error::bad_status, "неверный код ответа"},
    {beast_http::error::bad_reason, "неверная строка состояния"},
    {beast_http::error::bad_field, "неверное имя поля заголовка"},
    {beast_http::error::bad_value, "неверное значение поля заголовка"},
    {beast_http::error::bad_content_length, "неверная или противоречивая длина (Content-Length)"},
    {beast_http::error::bad_transfer_encoding, "неверное кодирование передачи (Transfer-Encoding)"},
    {beast_http::error::bad_chunk, "неверный размер блока"},
    {beast_http::error::bad_chunk_extension, "неверное расширение блока"},
    {beast_http::error::bad_obs_fold, "неверный перенос строки заголовка"},
};

[[noreturn]] void Fail(std::string text) { throw RequestFailure(std::move(text)); }
[[noreturn]] void Fault(const char* text) { throw ClientFault(text); }

std::string MalformedResponseText(std::string_view detail) {
  return "Некорректный ответ сервера: " + std::string(detail) + ".";
}

[[noreturn]] void FailMalformed(const error_code& ec) {
  for (const MalformedText& row : kMalformedTexts) {
    if (ec == row.error) Fail(MalformedResponseText(row.detail));
  }
  Fail(MalformedResponseText("неверный формат ответа"));
}

}  // namespace

struct HttpClient::Impl {
  Impl(Timeouts t, HostLookup lookup) : timeouts(t), connection(std::move(lookup)) {}

  enum class Kind { kText, kFile };
  // Whatever goes wrong inside, the caller sees a RequestFailure and a dropped connection.
  ByteBuffer Exchange(std::string_view url_text, Kind kind);
  ByteBuffer ExchangeOrThrow(std::string_view url_text);
  // nullopt: a reused connection turned out dead before any answer came; try a new one.
  std::optional<ByteBuffer> Transact(const Url& url, const std::string& request, bool reused);
  void ReadHeader(ResponseParser& parser, bool reused, std::string& status_line, bool& stale);
  void ReadBody(ResponseParser& parser);
  void DrainErrorBody(ResponseParser& parser);
  // Feeds the parser; returns the bytes it took. Malformed input fails.
  std::size_t Feed(ResponseParser& parser, const char* data, std::size_t size);
  void FeedBlock(ResponseParser& parser, std::size_t size);
  Clock::time_point ReadDeadline() const { return std::min(Clock::now() + timeouts.read, exchange_deadline); }
  void Drop() {
    connection.Close();
    pending.clear();
  }

  Timeouts timeouts;
  ProxySettings proxy;
  ProgressSink* progress = nullptr;
  CookieJar cookies;
  Connection connection;
  std::string connected_to;  // where the open connection goes
  std::array<char, kBlockSize> block{};
  std::string pending;  // bytes read but not yet taken by the parser
  // Of the exchange under way: the end of a text request, and how large its body may be.
  Clock::time_point exchange_deadline = Clock::time_point::max();
  std::uint64_t body_limit = kBodyLimit;
};

HttpClient::HttpClient(Timeouts timeouts) : HttpClient(timeouts, SystemLookup) {}
HttpClient::HttpClient(Timeouts timeouts, HostLookup lookup)
    : impl_(std::make_unique<Impl>(timeouts, std::move(lookup))) {}
HttpClient::~HttpClient() = default;

const ProxySettings& HttpClient::Proxy() const { return impl_->proxy; }
void HttpClient::SetProxy(ProxySettings proxy) { impl_->proxy = std::move(proxy); }
void HttpClient::SetProgress(ProgressSink* sink) { impl_->progress = sink; }
void HttpClient::SetCommandWait(CommandWait* wait) { impl_->connection.SetCommandWait(wait); }

std::string HttpClient::GetText(std::string_view url) {
  const ByteBuffer body = impl_->Exchange(url, Impl::Kind::kText);
  try {
    return std::string(body.begin(), body.end());
  } catch (const std::bad_alloc&) {
    Fault(kOutOfMemoryText);
  }
}

void HttpClient::GetFile(std::string_view url, ByteBuffer& buffer) { buffer = impl_->Exchange(url, Impl::Kind::kFile); }

ByteBuffer HttpClient::Impl::Exchange(std::string_view url_text, Kind kind) {
  const bool text = kind == Kind::kText;
  exchange_deadline = text ? Clock::now() + timeouts.text_total : Clock::time_point::max();
  body_limit = text ? kTextBodyLimit : kBodyLimit;
  try {
    return ExchangeOrThrow(url_text);
  } catch (const RequestFailure&) {
    throw;
  } catch (const std::bad_alloc&) {
    Drop();
    Fault(kOutOfMemoryText);
  } catch (...) {
    // A half-read answer leaves the connection unusable, whatever broke off the reading.
    Drop();
    Fault(kInternalFailureText);
  }
}

ByteBuffer HttpClient::Impl::ExchangeOrThrow(std::string_view url_text) {
  const Url url = ParseUrl(url_text);
  const bool via_proxy = !proxy.host.empty();
  const std::string host = via_proxy ? proxy.host : url.host;
  const int port = via_proxy ? proxy.port : url.port;
  // Through a proxy the target host counts too: a proxy may tie a connection to its first one.
  const std::string destination =
      host + " " + std::to_string(port) + (via_proxy ? " for " + url.host + " " + std::to_string(url.port) : "");
  if (connection.IsOpen() && (destination != connected_to || !connection.StillOpenWhileIdle())) {
    Drop();
  }
  const std::string request = BuildRequest(url, proxy, cookies.HeaderFor(url.host, url.target));
  for (;;) {
    const bool reused = connection.IsOpen();
    if (!reused) {
      pending.clear();
      const auto deadline = std::min(Clock::now() + timeouts.connect, exchange_deadline);
      if (const error_code ec = connection.Open(host, port, deadline)) {
        Fail(SocketErrorText(ec));
      }
      connected_to = destination;
    }
    if (auto body = Transact(url, request, reused)) return std::move(*body);
  }
}

std::optional<ByteBuffer> HttpClient::Impl::Transact(const Url& url, const std::string& request, bool reused) {
  if (const error_code ec = connection.Write(request, ReadDeadline())) {
    Drop();
    if (reused && ec != asio::error::timed_out) return std::nullopt;
    Fail(SocketErrorText(ec));
  }
  for (int continues = 0;; ++continues) {
    ByteBuffer body;
    ResponseParser parser(&body, progress, body_limit);
    std::string status_line;
    bool stale = false;
    ReadHeader(parser, reused, status_line, stale);
    if (stale) return std::nullopt;
    reused = false;  // an answer has begun: from here on every failure is real
    for (const std::string& cookie : parser.SetCookies()) {
      cookies.Store(url.host, url.target, cookie);
    }
    if (parser.Status() == 100) {  // the answer follows
      if (continues < kMostContinues) continue;
      Drop();
      Fail(MalformedResponseText("слишком много промежуточных ответов"));
    }
    if (parser.Status() / 100 != 2 || parser.HasLocation()) {
      DrainErrorBody(parser);
      Drop();
      Fail(status_line);
    }
    ReadBody(parser);
    if (!parser.keep_alive() || !pending.empty()) Drop();
    return body;
  }
}

std::size_t HttpClient::Impl::Feed(ResponseParser& parser, const char* data, std::size_t size) {
  std::size_t taken = 0;
  while (taken < size && !parser.is_done()) {
    error_code ec;
    const std::size_t used = parser.put(asio::const_buffer(data + taken, size - taken), ec);
    taken += used;
    if (ec == beast_http::error::need_more) {
      if (parser.is_header_done() && size - taken > kChunkLineLimit) {
        parser.EndProgress();
        Drop();
        Fail(MalformedResponseText("слишком длинная строка блока"));
      }
      break;
    }
    if (ec) {
      parser.EndProgress();
      Drop();
      FailMalformed(ec);
    }
    if (used == 0 || !parser.eager()) break;  // the header alone: stop right after it
  }
  return taken;
}

// Takes the block just read: straight from the block when nothing is left over,
// so a long body is copied only once, into its buffer.
void HttpClient::Impl::FeedBlock(ResponseParser& parser, std::size_t size) {
  if (pending.empty()) {
    const std::size_t used = Feed(parser, block.data(), size);
    pending.assign(block.data() + used, size - used);
  } else {
    pending.append(block.data(), size);
    pending.erase(0, Feed(parser, pending.data(), pending.size()));
  }
}

void HttpClient::Impl::ReadHeader(ResponseParser& parser, bool reused, std::string& status_line, bool& stale) {
  parser.eager(false);  // stop after the header: the status decides what the body is for
  std::string head;
  bool received = !pending.empty();
  while (!parser.is_header_done()) {
    if (!pending.empty()) {
      const std::size_t used = Feed(parser, pending.data(), pending.size());
      head.append(pending, 0, used);
      pending.erase(0, used);
      if (parser.is_header_done()) break;
    }
    std::size_t count = 0;
    const error_code ec = connection.ReadSome(block.data(), block.size(), ReadDeadline(), count);
    if (ec) {
      // A close inside the status line is a close before the answer began.
      const bool status_line_cut = pending.find("\r\n") == std::string::npos;
      Drop();
      const bool closed = ec == asio::error::eof;
      if (!received && reused &&
          (closed || ec == asio::error::connection_reset || ec == asio::error::connection_aborted)) {
        stale = true;
        return;
      }
      if (closed && received && !status_line_cut) {
        Fail(MalformedResponseText("заголовок оборван"));
      }
      Fail(closed ? std::string(kClosedGracefully) : SocketErrorText(ec));
    }
    received = true;
    pending.append(block.data(), count);
  }
  // Proxies answer in the system's code page, Russian reason phrases included.
  status_line = Cp1251ToUtf8(head.substr(0, head.find_first_of("\r\n")));
}

void HttpClient::Impl::ReadBody(ResponseParser& parser) {
  parser.eager(true);
  try {
    parser.StartBody();
    if (!pending.empty() && !parser.is_done()) {
      pending.erase(0, Feed(parser, pending.data(), pending.size()));
      parser.ReportProgress();  // the bytes that came with the header
    }
    while (!parser.is_done()) {
      // A plain body is read straight into its buffer; a chunked one goes through the block,
      // whose size lines the parser takes out.
      std::size_t room = block.size();
      char* into = pending.empty() ? parser.BodySpace(room) : nullptr;
      if (into == nullptr) into = block.data();
      std::size_t count = 0;
      const error_code ec = connection.ReadSome(into, room, ReadDeadline(), count);
      if (ec == asio::error::eof) {
        parser.CloseBodySpace();
        Drop();
        // Only a body that runs until the close ends here: a download cut short must never
        // pass for the whole file.
        if (!parser.need_eof()) Fail(std::string(kClosedGracefully));
        break;
      }
      if (ec) {
        Drop();
        Fail(SocketErrorText(ec));
      }
      if (into == block.data()) {
        FeedBlock(parser, count);
      } else {
        const std::size_t used = Feed(parser, into, count);
        pending.assign(into + used, count - used);
        parser.CloseBodySpace();
      }
      parser.ReportProgress();
    }
  } catch (...) {
    parser.EndProgress();
    throw;
  }
  parser.EndProgress();
}

// A failed answer's body is read only so the connection is left clean, and never for long.
void HttpClient::Impl::DrainErrorBody(ResponseParser& parser) {
  parser.Discard();
  parser.eager(true);
  const auto deadline = Clock::now() + timeouts.error_body;
  try {
    if (!pending.empty() && !parser.is_done()) {
      pending.erase(0, Feed(parser, pending.data(), pending.size()));
    }
    while (!parser.is_done() && Clock::now() < deadline && connection.IsOpen()) {
      std::size_t count = 0;
      if (connection.ReadSome(block.data(), block.size(), std::min(deadline, ReadDeadline()), count)) {
        return;
      }
      FeedBlock(parser, count);
    }
  } catch (const RequestFailure&) {
    // A malformed error body changes nothing: the status line is the failure.
  }
}

}  // namespace vel::http
