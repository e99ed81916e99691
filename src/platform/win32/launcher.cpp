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

}  // namespace vel::win32
