#pragma once
// The one pair of conversions between the program's UTF-8 and the wide Win32 API.
#include <string>
#include <string_view>

namespace vel::win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

}  // namespace vel::win32
