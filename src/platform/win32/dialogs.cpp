/*
 * Shows the Dialogs boxes through MessageBoxW. UTF-8 texts are widened on each call, and the owner
 * is asked for anew each time.
 */
#include "platform/win32/dialogs.h"

#include <string>

#include "platform/win32/unicode.h"

namespace vel::win32 {

const wchar_t* ApplicationTitleW() {
  // Converted once, on first use, and kept for the process, so the returned pointer stays valid.
  static const std::wstring title = Widen(kApplicationTitle);
  return title.c_str();
}

bool Win32Dialogs::Confirm(std::string_view text, std::string_view caption) {
  return MessageBoxW(Owner(), Widen(text).c_str(), Widen(caption).c_str(), MB_OKCANCEL) == IDOK;
}

void Win32Dialogs::Error(std::string_view text) {
  MessageBoxW(Owner(), Widen(text).c_str(), ApplicationTitleW(), MB_OK | MB_ICONERROR);
}

void Win32Dialogs::Message(std::string_view text, std::string_view caption) {
  MessageBoxW(Owner(), Widen(text).c_str(), Widen(caption).c_str(), MB_OK);
}

void Win32Dialogs::Information(std::string_view text) { ShowInformationDialog(Owner(), text); }

}  // namespace vel::win32
