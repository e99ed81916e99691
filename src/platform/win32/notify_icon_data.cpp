/*
 * Converts the portable tray record into the shell's NOTIFYICONDATAW with the V2 size, widening
 * each UTF-8 text and cutting it to its fixed array.
 */
#include "platform/win32/notify_icon_data.h"

#include <algorithm>
#include <string>

#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

// Copies as much as fits with a terminating zero, never half of a surrogate pair.
template <std::size_t N>
void CopyText(const std::string& utf8, wchar_t (&field)[N]) {
  const std::wstring wide = Widen(utf8);
  // Example: a 200-character tip into szTip[128] keeps 127 characters; if the 127th is a high
  // surrogate, only 126 are kept. The n < wide.size() test means an untruncated text is never
  // shortened.
  std::size_t n = std::min(wide.size(), N - 1);
  if (n > 0 && n < wide.size() && IS_HIGH_SURROGATE(wide[n - 1])) --n;
  std::copy_n(wide.data(), n, field);
  field[n] = L'\0';
}

}  // namespace

// The raw handle values in the record are cast back to HWND and HICON as they are.
NOTIFYICONDATAW ToNotifyIconData(const tray::NotifyIconRecord& record) {
  NOTIFYICONDATAW data{};
  data.cbSize = kNotifyIconDataSize;
  data.hWnd = reinterpret_cast<HWND>(record.hWnd);
  data.uID = record.uID;
  data.uFlags = record.uFlags;
  data.uCallbackMessage = record.uCallbackMessage;
  data.hIcon = reinterpret_cast<HICON>(record.hIcon);
  CopyText(record.szTip, data.szTip);
  data.dwState = record.dwState;
  data.dwStateMask = record.dwStateMask;
  CopyText(record.szInfo, data.szInfo);
  data.uTimeout = record.uTimeout;
  CopyText(record.szInfoTitle, data.szInfoTitle);
  data.dwInfoFlags = record.dwInfoFlags;
  return data;
}

}  // namespace vel::win32
