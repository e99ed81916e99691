// The file writing of files.h on Windows: CreateFileW, WriteFile, MoveFileExW, and the
// system's texts from FormatMessageW.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/unicode.h"

namespace vel {
namespace {

using win32::Narrow;
using win32::UniqueHandle;
using win32::Widen;

// Taken at once, before anything else can overwrite the thread's last error.
SystemError LastError() {
  const DWORD number = GetLastError();
  return {number, SystemErrorText(number), number == ERROR_ACCESS_DENIED};
}

std::wstring FullPath(std::string_view file_name) {
  const std::wstring name = Widen(file_name);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return name;
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);
  }
}

// CreateFileW's handle, or an empty owner when it failed.
UniqueHandle OpenFile(const std::wstring& path, DWORD access, DWORD disposition) {
  const HANDLE file = CreateFileW(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return UniqueHandle(file == INVALID_HANDLE_VALUE ? nullptr : file);
}

std::optional<SystemError> WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), part, &written, nullptr)) return LastError();
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

}  // namespace

std::string SystemErrorText(unsigned long number) {
  wchar_t* buffer = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, number, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, n);
  LocalFree(buffer);
  // The system ends its texts with a full stop and a line break; the caller punctuates.
  while (!text.empty() &&
         (text.back() == L'.' || text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  return text.empty() ? "Системная ошибка " + std::to_string(number) : Narrow(text);
}

std::string FullPathOf(std::string_view file_name) { return Narrow(FullPath(file_name)); }

std::optional<SystemError> WriteWholeFile(std::string_view file_name, std::string_view bytes) {
  const std::wstring target = FullPath(file_name);
  const std::wstring temporary = target + L".part";
  // The file is taken afresh and exclusively: one that someone holds open (a running
  // program) fails here with the system's reason, before anything is written.
  {
    const UniqueHandle existing = OpenFile(target, GENERIC_WRITE, OPEN_EXISTING);
    if (!existing && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  }
  std::optional<SystemError> error;
  {
    UniqueHandle file = OpenFile(temporary, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) return LastError();
    error = WriteAll(file.get(), bytes);
  }
  if (!error && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = LastError();
  }
  if (error) DeleteFileW(temporary.c_str());
  return error;
}

std::optional<SystemError> MoveFileOver(std::string_view from, std::string_view to) {
  if (!MoveFileExW(FullPath(from).c_str(), FullPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return LastError();
  return std::nullopt;
}

}  // namespace vel
