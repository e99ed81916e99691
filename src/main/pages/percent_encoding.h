#pragma once
// Query values typed by the operator go out percent-encoded from their code page 1251
// bytes, so "#", "&", "+" and spaces reach the server as typed.
#include <string>
#include <string_view>

namespace vel {

// Unreserved characters (A-Z a-z 0-9 - . _ ~) stay; every other byte becomes %XX.
std::string PercentEncode(std::string_view bytes);
// The UTF-8 text converted to code page 1251 first.
std::string QueryValue(std::string_view utf8);

}  // namespace vel
