/*
 * Pins down which texts StrToInt turns into a 32-bit integer, and the exact Failure text it throws
 * for every other one.
 */
#include "platform/integer_text.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/failure.h"

namespace vel {
namespace {

// Accepted: leading spaces but not a tab, one sign placed before the number or its hex prefix, and
// $, 0x, 0X, x or X for hex. Rejected: anything trailing, bare hex digits like "1F", and values
// outside int32, such as 2147483648 or "$100000000", which is 2^32.
TEST(StrToInt, AcceptsOnlyAWholeNumber) {
  struct Row {
    const char* text;
    std::optional<std::int32_t> value;  // empty: the conversion fails
  };
  const Row rows[] = {
      {"7", 7},
      {" 7", 7},
      {"   14", 14},
      {"-7", -7},
      {"+7", 7},
      {"$1F", 31},
      {"0x1F", 31},
      {"0X1f", 31},
      {"x1F", 31},
      {"X1F", 31},
      {"-$10", -16},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999", std::nullopt},
      {"$100000000", std::nullopt},
      {"7\r\n", std::nullopt},
      {"7 ", std::nullopt},
      {"\t7", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"0x", std::nullopt},
      {"$", std::nullopt},
      {"7a", std::nullopt},
      {"1F", std::nullopt},
      {"abc", std::nullopt},
      {"1 000", std::nullopt},
      {"--7", std::nullopt},
      {"+-7", std::nullopt},
      {"- 7", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("\"") + row.text + "\"");
    if (row.value) {
      EXPECT_EQ(StrToInt(row.text), *row.value);
    } else {
      // A rejected row must throw Failure quoting its text; if StrToInt returns instead, the value
      // it accepted is reported.
      try {
        const std::int32_t value = StrToInt(row.text);
        ADD_FAILURE() << "accepted as " << value;
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "'" + std::string(row.text) + "' is not a valid integer value");
      }
    }
  }
}

TEST(StrToInt, TheFailureQuotesTheTextAsGiven) {
  try {
    StrToInt("версия 14");
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "'версия 14' is not a valid integer value");
  }
}

}  // namespace
}  // namespace vel
