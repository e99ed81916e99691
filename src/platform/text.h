#pragma once
// Text inside the program is UTF-8. These are the only conversions to and from the
// single-byte code pages that the servers (1251) and the console (866) speak.
#include <string>
#include <string_view>

namespace vel {

std::u32string DecodeUtf8(std::string_view utf8);  // malformed bytes become U+FFFD
std::string EncodeUtf8(std::u32string_view text);

std::string Cp1251ToUtf8(std::string_view bytes);
std::string Utf8ToCp1251(std::string_view utf8);  // characters outside 1251 become '?'
std::string Cp866ToUtf8(std::string_view bytes);
std::string Utf8ToCp866(std::string_view utf8);

}  // namespace vel
