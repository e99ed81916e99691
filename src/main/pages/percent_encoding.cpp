/*
 * Turns operator text into query-safe bytes: QueryValue converts UTF-8 to code page 1251, then
 * PercentEncode escapes each byte outside the unreserved set.
 */
#include "main/pages/percent_encoding.h"

#include "platform/text.h"

namespace vel {

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                            b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      // The high nibble goes first, then the low one, so byte 0xE0 becomes "%E0" and a space
      // becomes "%20".
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string QueryValue(std::string_view utf8) { return PercentEncode(Utf8ToCp1251(utf8)); }

}  // namespace vel
