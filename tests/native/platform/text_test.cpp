/*
 * Checks conversion between UTF-8 and code pages 1251 and 866, and between UTF-8 and UTF-32,
 * including how malformed UTF-8 is replaced.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(CodePages, RussianRoundTripsThrough1251) {
  const std::string text = "Запись на прием к врачу, ёЁ №5";
  const std::string bytes = Utf8ToCp1251(text);
  // Each character is one 1251 byte, so the byte count equals the number of code points.
  EXPECT_EQ(bytes.size(), DecodeUtf8(text).size());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC7);  // З
  EXPECT_EQ(Cp1251ToUtf8(bytes), text);
}

// The upper half of code page 1251 as Windows maps it, sixteen bytes a line, written out here
// rather than taken from the table under test. 0x98 has no character and maps to U+0098.
TEST(CodePages, UpperHalfOf1251ByteByByte) {
  const struct {
    unsigned first_byte;
    const char* characters;
  } rows[] = {
      {0x80, "ЂЃ‚ѓ„…†‡€‰Љ‹ЊЌЋЏ"}, {0x90, "ђ‘’“”•–—\u0098™љ›њќћџ"}, {0xA0, "\u00A0ЎўЈ¤Ґ¦§Ё©Є«¬\u00AD®Ї"},
      {0xB0, "°±Ііґµ¶·ё№є»јЅѕї"}, {0xC0, "АБВГДЕЖЗИЙКЛМНОП"},      {0xD0, "РСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {0xE0, "абвгдежзийклмноп"}, {0xF0, "рстуфхцчшщъыьэюя"},
  };
  for (const auto& row : rows) {
    const std::u32string characters = DecodeUtf8(row.characters);
    // A row must decode to sixteen code points, or byte first_byte + i would pair with the wrong
    // character; row 0xC0 at i = 7, for example, gives 0xC7, З.
    ASSERT_EQ(characters.size(), 16u) << row.characters;
    for (unsigned i = 0; i < 16; ++i) {
      const std::string character = EncodeUtf8(characters.substr(i, 1));
      const std::string byte(1, static_cast<char>(row.first_byte + i));
      SCOPED_TRACE(::testing::Message() << "0x" << std::hex << row.first_byte + i << " " << character);
      EXPECT_EQ(Utf8ToCp1251(character), byte);
      EXPECT_EQ(Cp1251ToUtf8(byte), character);
    }
  }
}

TEST(CodePages, ConsoleLineIn866) {
  // 866 puts these letters elsewhere than 1251: Ж is 0x86 here, while the 1251 table places it at
  // 0xC6.
  const std::string bytes = Utf8ToCp866("Ждите");
  ASSERT_EQ(bytes.size(), 5u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x86);  // Ж
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0xA5);  // е
  EXPECT_EQ(Cp866ToUtf8(bytes), "Ждите");
}

TEST(CodePages, CharactersOutsideThePageBecomeQuestionMarks) {
  // € exists in 1251, at 0x88 in the table above, while 中 does not and becomes a single "?" even
  // though it is three UTF-8 bytes.
  EXPECT_EQ(Utf8ToCp1251("a€中b"), std::string("a\x88?b"));
}

TEST(Utf8, MalformedBytesDecodeAsReplacement) {
  // A lead byte cut off at the end and a byte that can start nothing each become one U+FFFD, and
  // decoding resumes at the next byte.
  EXPECT_EQ(DecodeUtf8(std::string("a\xD0", 2)), U"a\uFFFD");
  EXPECT_EQ(DecodeUtf8(std::string("\xFF"
                                   "b",
                                   2)),
            U"\uFFFDb");
  EXPECT_EQ(EncodeUtf8(DecodeUtf8("Я😀")), "Я😀");
}

// Each rejected byte becomes its own U+FFFD, so a two-byte overlong form gives two. U+10FFFF and
// U+D7FF, the edges next to the rejected ranges, still decode.
TEST(Utf8, OverlongSurrogateAndBeyondUnicodeAreMalformedToo) {
  struct Row {
    const char* name;
    std::string bytes;
    std::u32string text;
  } rows[] = {
      {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong in three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"overlong in four bytes", "\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"lead byte F7", "\xF7\xBF\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"the last character", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
      {"the last before the surrogates", "\xED\x9F\xBF", U"\uD7FF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DecodeUtf8(row.bytes), row.text);
  }
}

}  // namespace
}  // namespace vel
