#pragma once
// The one conversion of text to a whole number, shared by every command that reads a number
// from a field, the status bar or a server's answer.
#include <cstdint>
#include <string_view>

namespace vel {

// Optional leading spaces, an optional sign, an optional hexadecimal prefix ("$", "x", "X",
// "0x", "0X"), then digits and nothing else (a trailing line break fails too). The result
// must fit in 32 bits. Otherwise fails with "'<text>' is not a valid integer value"; `text`
// is UTF-8 (convert a server's code page 1251 answer first), so the box shows it as sent.
std::int32_t StrToInt(std::string_view text);

}  // namespace vel
