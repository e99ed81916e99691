#pragma once
// Text onto the clipboard as CF_UNICODETEXT, so any program pastes it whatever its code page.
#include <windows.h>

#include <string_view>

namespace vel::win32 {

// False when the clipboard is held by another program or the memory cannot be had.
bool PutTextOnClipboard(HWND owner, std::wstring_view text);

}  // namespace vel::win32
