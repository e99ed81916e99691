#include "platform/text.h"

#include <gtest/gtest.h>

namespace vel {
namespace {

TEST(CodePages, RussianRoundTripsThrough1251) {
  const std::string text = "Запись на прием к врачу, ёЁ №5";
  const std::string bytes = Utf8ToCp1251(text);
  EXPECT_EQ(bytes.size(), DecodeUtf8(text).size());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC7);  // З
  EXPECT_EQ(Cp1251ToUtf8(bytes), text);
}

TEST(CodePages, ConsoleLineIn866) {
  const std::string bytes = Utf8ToCp866("Ждите");
  ASSERT_EQ(bytes.size(), 5u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x86);  // Ж
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 0xA5);  // е
  EXPECT_EQ(Cp866ToUtf8(bytes), "Ждите");
}

TEST(CodePages, CharactersOutsideThePageBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1251("a€中b"), std::string("a\x88?b"));
}

TEST(Utf8, MalformedBytesDecodeAsReplacement) {
  EXPECT_EQ(DecodeUtf8(std::string("a\xD0", 2)), U"a\uFFFD");
  EXPECT_EQ(DecodeUtf8(std::string("\xFF" "b", 2)), U"\uFFFDb");
  EXPECT_EQ(EncodeUtf8(DecodeUtf8("Я😀")), "Я😀");
}

}  // namespace
}  // namespace vel
