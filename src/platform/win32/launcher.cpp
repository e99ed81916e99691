#include "platform/win32/launcher.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/unicode.h"

namespace vel::win32 {

void ShellLauncher::OpenInBrowser(std::string_view url) {
  const std::wstring wide = Widen(url);
  // The result is ignored on purpose: a failed launch shows nothing.
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace vel::win32
