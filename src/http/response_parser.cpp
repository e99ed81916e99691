#include "http/response_parser.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

void ResponseParser::on_body_init_impl(const boost::optional<std::uint64_t>&, boost::system::error_code&) {
  ReserveAnnounced();
}

// The announced body is reserved at once, so no byte of it is moved again; but only up to a
// bound: a lying Content-Length must not make the panel take a huge block before a byte came.
// Done before the first read into the body's room, which the reservation must not move.
void ResponseParser::ReserveAnnounced() {
  if (announced_reserved_ || !body_ || chunked()) return;
  announced_reserved_ = true;
  announced_ = content_length().value_or(0);
  if (announced_ == 0) return;
  body_->reserve(body_->size() + static_cast<std::size_t>(std::min(announced_, kMostReservedAtOnce)));
  PreferHugePages(*body_);
}

// Past the first reservation, the bytes that came have earned the announced length belief: the
// rest of it is reserved in one step. Without one, the room doubles.
void ResponseParser::Reserve(std::size_t needed) {
  if (needed <= body_->capacity()) return;
  std::size_t room = std::max(needed, 2 * body_->capacity());
  if (announced_ >= needed) room = static_cast<std::size_t>(announced_);
  body_->reserve(room);
  PreferHugePages(*body_);
}

char* ResponseParser::BodySpace(std::size_t& size) {
  if (!body_ || chunked() || is_done() || !is_header_done()) return nullptr;
  if (const auto remaining = content_length_remaining()) {
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *remaining));
  }
  if (size == 0) return nullptr;
  ReserveAnnounced();
  const std::size_t end = body_->size();
  Reserve(end + size);
  body_->resize(end + size);  // uninitialised: the read fills it
  space_ = end;
  return body_->data() + end;
}

void ResponseParser::CloseBodySpace() {
  if (!space_) return;
  body_->resize(*space_);
  space_.reset();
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
  if (size == 0) return;
  BeginProgress(static_cast<std::int64_t>(size), chunk_begun_);
  chunk_begun_ = true;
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
  if (space_ && bytes.data() == body_->data() + *space_) {
    *space_ += bytes.size();  // read straight into the body: already where it belongs
  } else if (body_ && !bytes.empty()) {
    const std::size_t end = body_->size();
    Reserve(end + bytes.size());
    body_->resize(end + bytes.size());
    std::memcpy(body_->data() + end, bytes.data(), bytes.size());
  }
  body_bytes_ += static_cast<std::int64_t>(bytes.size());
  transfer_bytes_ += static_cast<std::int64_t>(bytes.size());
}

void ResponseParser::BeginProgress(std::int64_t total, bool next_chunk) {
  reporting_ = true;
  transfer_bytes_ = 0;
  reported_bytes_ = 0;
  if (!progress_) return;
  if (next_chunk) {
    progress_->BeginNextChunk(total);
  } else {
    progress_->Begin(total);
  }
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
