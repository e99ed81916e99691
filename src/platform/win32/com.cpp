/*
 * Builds the text for a failed COM result by trying the thread's error object, then the system
 * message table, then a hex code.
 */
#include "platform/win32/com.h"

#include <cstdio>

#include "platform/win32/unicode.h"

namespace vel::win32 {

std::string ComErrorText(HRESULT result) {
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    UniqueBstr description;
    if (SUCCEEDED(info->GetDescription(description.put())) && !description.view().empty()) {
      return Narrow(description.view());
    }
  }
  wchar_t* system_text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&system_text), 0, nullptr);
  std::wstring text(system_text != nullptr ? system_text : L"", length);
  LocalFree(system_text);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  if (!text.empty()) return Narrow(text);
  char code[32];
  // Eight upper-case hex digits; for example, 0x80004005 becomes "OLE error 80004005".
  std::snprintf(code, sizeof code, "OLE error %08lX", static_cast<unsigned long>(result));
  return code;
}

}  // namespace vel::win32
