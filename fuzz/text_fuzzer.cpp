// The text conversions. The first input byte picks the check, the rest is its input.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "finding.h"
#include "platform/failure.h"
#include "platform/integer_text.h"
#include "platform/text.h"

namespace {

using vel::fuzz::Finding;

using vel::DecodeUtf8;
using vel::EncodeUtf8;

// Every decoded character is a Unicode scalar value; malformed input shows as U+FFFD.
void CheckScalarValues(std::u32string_view text, std::string_view input) {
  for (char32_t c : text) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) Finding("not a scalar value", input);
  }
}

// Every byte of a single-byte code page maps to a character and back to itself.
template <std::string (*ToUtf8)(std::string_view), std::string (*FromUtf8)(std::string_view)>
void SingleByteRoundTrip(std::string_view bytes) {
  const std::string utf8 = ToUtf8(bytes);
  const std::u32string text = DecodeUtf8(utf8);
  if (text.size() != bytes.size() || text.find(U'\uFFFD') != std::u32string::npos) {
    Finding("code page text is not one character per byte", bytes);
  }
  if (FromUtf8(utf8) != bytes) Finding("code page round trip changed the bytes", bytes);
}

// UTF-8 of any shape gives one byte per character, and a second pass changes nothing.
template <std::string (*ToUtf8)(std::string_view), std::string (*FromUtf8)(std::string_view)>
void FromAnyUtf8(std::string_view utf8) {
  const std::string bytes = FromUtf8(utf8);
  if (bytes.size() != DecodeUtf8(utf8).size()) Finding("not one byte per character", utf8);
  if (FromUtf8(ToUtf8(bytes)) != bytes) Finding("second pass changed the bytes", utf8);
}

void Utf8RoundTrip(std::string_view utf8) {
  const std::u32string text = DecodeUtf8(utf8);
  CheckScalarValues(text, utf8);
  if (DecodeUtf8(EncodeUtf8(text)) != text) Finding("UTF-8 does not read back", utf8);
  // Well-formed input is kept byte for byte.
  if (text.find(U'\uFFFD') == std::u32string::npos && EncodeUtf8(text) != utf8) {
    Finding("well-formed UTF-8 changed", utf8);
  }
}

// A number either converts, and reads back the same from its decimal text, or fails with the
// conversion's own text quoting the input.
void IntegerConversion(std::string_view text) {
  std::int32_t value = 0;
  try {
    value = vel::StrToInt(text);
  } catch (const vel::Failure& failure) {
    // The exception's text is a C string: it ends at a zero byte of the input.
    std::string expected = "'" + std::string(text) + "' is not a valid integer value";
    expected.resize(std::min(expected.size(), expected.find('\0')));
    if (failure.what() != expected) {
      Finding("unexpected conversion failure text", text);
    }
    return;
  }
  if (vel::StrToInt(std::to_string(value)) != value) Finding("number does not read back", text);
}

struct Check {
  const char* name;
  void (*run)(std::string_view input);
};

constexpr Check kChecks[] = {
    {"1251 -> UTF-8 -> 1251", SingleByteRoundTrip<vel::Cp1251ToUtf8, vel::Utf8ToCp1251>},
    {"866 -> UTF-8 -> 866", SingleByteRoundTrip<vel::Cp866ToUtf8, vel::Utf8ToCp866>},
    {"UTF-8 -> 1251", FromAnyUtf8<vel::Cp1251ToUtf8, vel::Utf8ToCp1251>},
    {"UTF-8 -> 866", FromAnyUtf8<vel::Cp866ToUtf8, vel::Utf8ToCp866>},
    {"UTF-8 -> characters -> UTF-8", Utf8RoundTrip},
    {"text -> integer", IntegerConversion},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Check& check = kChecks[data[0] % std::size(kChecks)];
  check.run(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
