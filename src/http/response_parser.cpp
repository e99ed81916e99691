#include "http/response_parser.h"

#include <algorithm>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "http/progress.h"

namespace vel::http {

namespace beast_http = boost::beast::http;

namespace {

// A large body fills fresh memory page by page; on Linux, huge pages make that many
// hundred times fewer page faults, which otherwise cost more than the copying itself.
void PreferHugePages(ByteBuffer& buffer) {
#ifdef __linux__
  constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t end = begin + buffer.capacity();
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = end & ~(kHugePage - 1);
  if (last > first) {
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // only a hint
  }
#else
  (void)buffer;
#endif
}

}  // namespace

ResponseParser::ResponseParser(ByteBuffer* body, ProgressSink* progress, std::uint64_t body_limit)
    : body_(body), progress_(progress) {
  header_limit(kHeaderLimit);
  this->body_limit(body_limit);
}

ResponseParser::~ResponseParser() = default;

void ResponseParser::on_response_impl(int code, std::string_view, int, boost::system::error_code&) { status_ = code; }

void ResponseParser::on_field_impl(beast_http::field name, std::string_view, std::string_view value,
                                   boost::system::error_code&) {
  if (name == beast_http::field::location) has_location_ = true;
  if (name == beast_http::field::set_cookie) set_cookies_.emplace_back(value);
}

void ResponseParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length,
                                       boost::system::error_code&) {
  if (chunked()) return;  // reported chunk by chunk
  const std::uint64_t total = content_length.value_or(0);
  // A large body is reserved at once, but a lying Content-Length cannot make us
  // commit a huge block before the bytes actually arrive.
  constexpr std::uint64_t kMostReservedAtOnce = 64ull * 1024 * 1024;
  if (body_) {
    body_->reserve(body_->size() + std::min(total, kMostReservedAtOnce));
    PreferHugePages(*body_);
  }
}

void ResponseParser::StartBody() {
  if (is_done() || chunked()) return;  // no body, or reported chunk by chunk
  BeginProgress(static_cast<std::int64_t>(content_length().value_or(0)));
}

std::size_t ResponseParser::on_body_impl(std::string_view body, boost::system::error_code&) {
  Append(body);
  return body.size();
}

void ResponseParser::on_chunk_header_impl(std::uint64_t size, std::string_view, boost::system::error_code&) {
  EndProgress();
  if (size > 0) BeginProgress(static_cast<std::int64_t>(size));
}

std::size_t ResponseParser::on_chunk_body_impl(std::uint64_t remain, std::string_view body,
                                               boost::system::error_code&) {
  Append(body);
  if (remain == body.size()) {
    ReportProgress();
    EndProgress();
  }
  return body.size();
}

void ResponseParser::Append(std::string_view bytes) {
  if (body_) body_->insert(body_->end(), bytes.begin(), bytes.end());
  body_bytes_ += static_cast<std::int64_t>(bytes.size());
  transfer_bytes_ += static_cast<std::int64_t>(bytes.size());
}

void ResponseParser::BeginProgress(std::int64_t total) {
  reporting_ = true;
  transfer_bytes_ = 0;
  reported_bytes_ = 0;
  if (progress_) progress_->Begin(total);
}

void ResponseParser::ReportProgress() {
  if (!reporting_ || transfer_bytes_ == reported_bytes_) return;
  reported_bytes_ = transfer_bytes_;
  if (progress_) progress_->Work(transfer_bytes_);
}

void ResponseParser::EndProgress() {
  if (!reporting_) return;
  reporting_ = false;
  if (progress_) progress_->End();
}

}  // namespace vel::http
