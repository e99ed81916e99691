/*
 * Registry helpers for HKEY_LOCAL_MACHINE's 32-bit view that convert between the callers' UTF-8
 * and the wide API. Reads return nullopt on any failure or type mismatch, and writes return
 * whether the API call succeeded. Strings are always written as REG_SZ with their terminating
 * zero.
 */
#include "win32_handles.h"

#include <vector>

#include "platform/win32/unicode.h"

namespace vel::standin {

using win32::Narrow;
using win32::Widen;

UniqueKey OpenLocalMachine32(std::string_view path, REGSAM access, bool create_if_missing) {
  // The contract spells the path with a trailing separator; the key is the same without it.
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  HKEY key = nullptr;
  const std::wstring wide = Widen(path);
  // Creating also opens a key that already exists; either way KEY_WOW64_32KEY is added to the
  // access asked for.
  const LONG result = create_if_missing
                          ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide.c_str(), 0, nullptr, 0, access | KEY_WOW64_32KEY,
                                            nullptr, &key, nullptr)
                          : RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide.c_str(), 0, access | KEY_WOW64_32KEY, &key);
  // On any failure the handle is empty, so callers only test the handle.
  return UniqueKey(result == ERROR_SUCCESS ? key : nullptr);
}

std::optional<std::string> ReadString(HKEY key, std::string_view name) {
  const std::wstring wide_name = Widen(name);
  // Starts with 256 characters; on ERROR_MORE_DATA, bytes holds the needed size, and the retry
  // allocates bytes/2+1 characters, so 1000 bytes gives 501.
  std::vector<wchar_t> buffer(256);
  for (;;) {
    DWORD type = 0;
    DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    const LONG result =
        RegQueryValueExW(key, wide_name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (result == ERROR_MORE_DATA) {
      buffer.resize(bytes / sizeof(wchar_t) + 1);
      continue;
    }
    // A stored DWORD or binary value also gives nullopt, not a converted string.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
    // The stored size may or may not include the terminating zero, so the text is cut at its first
    // zero, which handles both cases.
    std::wstring_view text(buffer.data(), bytes / sizeof(wchar_t));
    if (const auto zero = text.find(L'\0'); zero != std::wstring_view::npos) text = text.substr(0, zero);
    return Narrow(text);
  }
}

std::optional<DWORD> ReadDword(HKEY key, std::string_view name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD bytes = sizeof(value);
  const LONG result =
      RegQueryValueExW(key, Widen(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
  // Data longer than four bytes fails the query, and so gives nullopt.
  if (result != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return value;
}

bool WriteString(HKEY key, std::string_view name, std::string_view utf8) {
  const std::wstring text = Widen(utf8);
  // The +1 stores the terminating zero, so "abc" is written as 8 bytes.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  return RegSetValueExW(key, Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool WriteDword(HKEY key, std::string_view name, DWORD value) {
  return RegSetValueExW(key, Widen(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}

}  // namespace vel::standin
