/*
 * Parses a decimal or hexadecimal 32-bit integer by hand. Any malformed or out-of-range input
 * throws a Failure that quotes the text exactly as given.
 */
#include "platform/integer_text.h"

#include "platform/failure.h"

namespace vel {
namespace {

[[noreturn]] void NotAnInteger(std::string_view text) {
  throw Failure(FormatWithArg("'%s' is not a valid integer value", text));
}

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  // A digit at or above the base, such as 'a' in decimal, counts as invalid.
  return value < base ? value : -1;
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
  std::string_view rest = text;
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  // The sign comes before the prefix, so "-$1F" gives -31.
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (rest.starts_with(prefix)) {
      base = 16;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  if (rest.empty()) NotAnInteger(text);
  // Accumulated as a magnitude, so the most negative number still fits on the way.
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t magnitude = 0;
  for (char c : rest) {
    const int digit = DigitValue(c, base);
    if (digit < 0) NotAnInteger(text);
    magnitude = magnitude * base + digit;
    // The check runs after every digit, so the magnitude stays far within 64 bits. With limit
    // 2^31, "-2147483648" passes while "2147483648" fails.
    if (magnitude > limit) NotAnInteger(text);
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace vel
