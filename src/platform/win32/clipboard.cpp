/*
 * Copies a wide string, with a terminating zero, into movable global memory and hands it to the
 * clipboard; each failing step frees the memory itself and returns false.
 */
#include "platform/win32/clipboard.h"

#include <cstring>

namespace vel::win32 {

bool PutTextOnClipboard(HWND owner, std::wstring_view text) {
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (memory == nullptr) return false;
  if (auto* bytes = static_cast<wchar_t*>(GlobalLock(memory))) {
    std::memcpy(bytes, text.data(), text.size() * sizeof(wchar_t));
    bytes[text.size()] = L'\0';
    GlobalUnlock(memory);
  } else {
    GlobalFree(memory);
    return false;
  }
  if (!OpenClipboard(owner)) {
    GlobalFree(memory);
    return false;
  }
  // Emptying makes `owner` the clipboard's owner and drops what it held.
  EmptyClipboard();
  // The clipboard owns the memory only once it has accepted it.
  const bool taken = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
  CloseClipboard();
  if (!taken) GlobalFree(memory);
  return taken;
}

}  // namespace vel::win32
