#include "platform/win32/launcher.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/win32/unicode.h"

namespace vel::win32 {

void ShellLauncher::OpenInBrowser(std::string_view url) {
  const std::wstring wide = Widen(url);
  // The result is ignored on purpose: a failed launch shows nothing.
  ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOW);
}

// WinExec takes the command line in the system's code page; a script started this way gets a
// console of its own, as the operator is meant to see it work. The result is ignored.
void ShellLauncher::RunProgram(std::string_view command_line) {
  const std::wstring wide = Widen(command_line);
  const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), size, nullptr, nullptr);
  WinExec(ansi.c_str(), SW_SHOW);
}

// The folder GetSystemDirectory names: redirected to the 32-bit one for a 32-bit program on
// 64-bit Windows, as the bare name would have been.
std::string ShellLauncher::SystemProgram(std::string_view name) const {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
    if (n == 0) {  // not known to happen; still a full path, never a bare name
      folder = L"C:\\Windows\\system32";
      break;
    }
    if (n < folder.size()) {
      folder.resize(n);
      break;
    }
    folder.resize(n);
  }
  return "\"" + Narrow(folder) + "\\" + std::string(name) + ".exe\"";
}

}  // namespace vel::win32
