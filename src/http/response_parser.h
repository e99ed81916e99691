#pragma once
// Beast's HTTP parser fed by hand, so the client sees every byte: it keeps what the panel
// needs from the header and hands the body straight to the caller's buffer, reporting
// progress as it goes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/http/basic_parser.hpp>

#include "http/http_client.h"

namespace vel::http {

class ProgressSink;

// A header larger than this is not an answer from our servers. A cookie-heavy proxy page
// still fits; the 8 KB default could cut off a legitimate one.
inline constexpr std::uint32_t kHeaderLimit = 64 * 1024;
// Beast bounds only the header: a chunk's size line, its extensions and the trailer
// could otherwise grow for ever. They get the header's limit.
inline constexpr std::size_t kChunkLineLimit = kHeaderLimit;
// Far above any file the panel downloads, and still well inside a 32-bit address space.
inline constexpr std::uint64_t kBodyLimit = 512ull * 1024 * 1024;
// The most of an announced body reserved before its bytes come: a lying Content-Length cannot
// make the panel take more. The rest is reserved once this much has come.
inline constexpr std::uint64_t kMostReservedAtOnce = 64ull * 1024 * 1024;
// Login, ping and version answers are a few bytes; anything this large is not one of them.
inline constexpr std::uint64_t kTextBodyLimit = 1024 * 1024;

class ResponseParser : public boost::beast::http::basic_parser<false> {
 public:
  // `body` receives the body, nullptr discards it; `progress` may be nullptr.
  ResponseParser(ByteBuffer* body, ProgressSink* progress, std::uint64_t body_limit);
  ~ResponseParser() override;

  int Status() const { return status_; }
  bool HasLocation() const { return has_location_; }
  const std::vector<std::string>& SetCookies() const { return set_cookies_; }
  std::int64_t BodyBytes() const { return body_bytes_; }

  // For an answer that failed: its body is read and dropped, unreported.
  void Discard() {
    body_ = nullptr;
    progress_ = nullptr;
  }

  // Once the header is in: a body read by length or until the close begins its report now,
  // before its first bytes arrive, so a slow server still shows the bar.
  void StartBody();
  // After each piece of input: one progress report for the bytes it brought.
  void ReportProgress();
  // Ends an open transfer report (also when the exchange fails half-way).
  void EndProgress();

  // Room at the end of the body for the next read, at most `size` bytes and never past an
  // announced length (`size` is cut to fit); nullptr for a chunked, discarded or finished body.
  // The bytes read there are then fed to the parser, which takes them where they lie; whatever
  // was not filled goes with CloseBodySpace.
  char* BodySpace(std::size_t& size);
  void CloseBodySpace();

 private:
  void on_request_impl(boost::beast::http::verb, std::string_view, std::string_view, int,
                       boost::system::error_code&) override {}
  void on_response_impl(int code, std::string_view reason, int version, boost::system::error_code& ec) override;
  void on_field_impl(boost::beast::http::field name, std::string_view name_string, std::string_view value,
                     boost::system::error_code& ec) override;
  void on_header_impl(boost::system::error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& content_length, boost::system::error_code& ec) override;
  std::size_t on_body_impl(std::string_view body, boost::system::error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t size, std::string_view extensions, boost::system::error_code& ec) override;
  std::size_t on_chunk_body_impl(std::uint64_t remain, std::string_view body, boost::system::error_code& ec) override;
  void on_finish_impl(boost::system::error_code&) override {}

  void Append(std::string_view bytes);
  void ReserveAnnounced();
  // Room for `needed` bytes in all, so that a body is moved as seldom as possible.
  void Reserve(std::size_t needed);
  void BeginProgress(std::int64_t total, bool next_chunk = false);

  ByteBuffer* body_;
  ProgressSink* progress_;
  int status_ = 0;
  bool has_location_ = false;
  std::vector<std::string> set_cookies_;
  std::int64_t body_bytes_ = 0;
  bool announced_reserved_ = false;
  std::uint64_t announced_ = 0;  // the Content-Length, 0 when there is none
  // While a read goes straight into the body: where its unfilled room begins.
  std::optional<std::size_t> space_;
  // The transfer being reported: the whole body, or the current chunk.
  bool reporting_ = false;
  bool chunk_begun_ = false;  // a chunk of this body has been reported
  std::int64_t transfer_bytes_ = 0;
  std::int64_t reported_bytes_ = 0;
};

}  // namespace vel::http
