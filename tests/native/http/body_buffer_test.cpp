// The body's buffer: reserved from the announced length but never beyond a bound before the
// bytes come, and filled in place by reads that go straight into it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>

#include "http/response_parser.h"

namespace vel::http {
namespace {

// Feeds the parser as the client does; malformed input fails the test.
void Put(ResponseParser& parser, std::string_view bytes) {
  boost::system::error_code ec;
  std::size_t taken = 0;
  while (taken < bytes.size() && !parser.is_done()) {
    const std::size_t used = parser.put(boost::asio::const_buffer(bytes.data() + taken, bytes.size() - taken), ec);
    ASSERT_FALSE(ec && ec != boost::beast::http::error::need_more) << ec.message();
    taken += used;
    if (used == 0) break;
  }
}

// Reads `bytes` the way the client does for a plain body: into the body's own room, then the
// parser is told about them where they lie.
void ReadInPlace(ResponseParser& parser, std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t room = 7;
    char* into = parser.BodySpace(room);
    ASSERT_NE(into, nullptr);
    const std::size_t count = std::min(room, bytes.size());
    std::copy_n(bytes.data(), count, into);
    Put(parser, std::string_view(into, count));
    parser.CloseBodySpace();
    bytes.remove_prefix(count);
  }
}

TEST(BodyBuffer, AHugeAnnouncedLengthReservesOnlyTheBoundBeforeTheBytesCome) {
  ByteBuffer body;
  ResponseParser parser(&body, nullptr, kBodyLimit);
  const std::uint64_t announced = kBodyLimit - 1;  // accepted, and far more than will ever come
  Put(parser, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced) + "\r\n\r\n");
  ASSERT_TRUE(parser.is_header_done());
  Put(parser, "first bytes");
  EXPECT_GT(body.capacity(), 0u);
  EXPECT_LE(body.capacity(), kMostReservedAtOnce);
  EXPECT_EQ(std::string(body.begin(), body.end()), "first bytes");
}

TEST(BodyBuffer, AnHonestSmallLengthIsReservedWholeAndNeverMoved) {
  ByteBuffer body;
  ResponseParser parser(&body, nullptr, kBodyLimit);
  Put(parser, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n");
  ReadInPlace(parser, "0123456");
  const char* storage = body.data();
  ASSERT_GE(body.capacity(), 40u);
  ReadInPlace(parser, "789012345678901234567890123456789");
  EXPECT_TRUE(parser.is_done());
  EXPECT_EQ(body.data(), storage);
  EXPECT_EQ(std::string(body.begin(), body.end()), "0123456789012345678901234567890123456789");
}

TEST(BodyBuffer, TheRoomNeverReachesPastTheAnnouncedLength) {
  ByteBuffer body;
  ResponseParser parser(&body, nullptr, kBodyLimit);
  Put(parser, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd");
  std::size_t room = 32768;
  ASSERT_NE(parser.BodySpace(room), nullptr);
  EXPECT_EQ(room, 6u);  // what is left of the body, so the next answer's bytes never land in it
  parser.CloseBodySpace();
  EXPECT_EQ(std::string(body.begin(), body.end()), "abcd");
  ReadInPlace(parser, "efghij");
  EXPECT_EQ(std::string(body.begin(), body.end()), "abcdefghij");
  room = 32768;
  EXPECT_EQ(parser.BodySpace(room), nullptr);  // done
}

TEST(BodyBuffer, ABodyUntilTheCloseGrowsInPlaceAndAChunkedOneGoesThroughTheParser) {
  ByteBuffer body;
  ResponseParser until_close(&body, nullptr, kBodyLimit);
  Put(until_close, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
  const std::string text(100000, 'z');
  ReadInPlace(until_close, text);
  EXPECT_EQ(std::string(body.begin(), body.end()), text);

  ByteBuffer chunked_body;
  ResponseParser chunked(&chunked_body, nullptr, kBodyLimit);
  Put(chunked, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
  std::size_t room = 32768;
  EXPECT_EQ(chunked.BodySpace(room), nullptr);  // its size lines must not land in the body
  Put(chunked, "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
  EXPECT_TRUE(chunked.is_done());
  EXPECT_EQ(std::string(chunked_body.begin(), chunked_body.end()), "abcde");
}

TEST(BodyBuffer, ADiscardedBodyGetsNoRoom) {
  ByteBuffer body;
  ResponseParser parser(&body, nullptr, kBodyLimit);
  Put(parser, "HTTP/1.1 404 Not Found\r\nContent-Length: 10\r\n\r\n");
  parser.Discard();
  std::size_t room = 32768;
  EXPECT_EQ(parser.BodySpace(room), nullptr);
  Put(parser, "0123456789");
  EXPECT_TRUE(body.empty());
}

}  // namespace
}  // namespace vel::http
