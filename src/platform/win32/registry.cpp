#include "platform/win32/registry.h"

#include <array>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

RegistryRead Decoded(DWORD type, const BYTE* data, DWORD size) {
  RegistryRead read{RegistryRead::Status::kOk, type, {}};
  if (IsStringType(type)) {
    // No terminating zero is assumed; an odd last byte cannot be a character.
    read.data = Narrow(std::wstring_view(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t)));
  } else {
    read.data.assign(reinterpret_cast<const char*>(data), size);
  }
  return read;
}

Outcome OutcomeOf(LONG status) {
  if (status == ERROR_SUCCESS) return Outcome::kDone;
  return status == ERROR_ACCESS_DENIED ? Outcome::kAccessDenied : Outcome::kRefused;
}

class Win32RegistryKey : public RegistryKey {
 public:
  explicit Win32RegistryKey(UniqueHkey key) : key_(std::move(key)) {}

  // One call into a buffer that holds nearly every value; a longer one is read again into a
  // buffer of the size that call reported, and a value that grew in between reports
  // ERROR_MORE_DATA, which the caller turns into its failure.
  RegistryRead Read(std::string_view name) override {
    const std::wstring wide_name = Widen(name);
    DWORD type = REG_NONE;
    alignas(wchar_t) std::array<BYTE, 1024> first;
    DWORD size = first.size();
    LONG status = RegQueryValueExW(key_.get(), wide_name.c_str(), nullptr, &type, first.data(), &size);
    if (status == ERROR_SUCCESS) return Decoded(type, first.data(), size);
    if (status != ERROR_MORE_DATA) return {};
    std::vector<BYTE> data(size + 1);
    DWORD read_size = size;
    status = RegQueryValueExW(key_.get(), wide_name.c_str(), nullptr, &type, data.data(), &read_size);
    if (status == ERROR_MORE_DATA) return {RegistryRead::Status::kGrew, type, {}};
    if (status != ERROR_SUCCESS) return {};
    return Decoded(type, data.data(), read_size);
  }

  Outcome WriteString(std::string_view name, std::string_view text) override {
    const std::wstring wide = Widen(text);
    const DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    return OutcomeOf(
        RegSetValueExW(key_.get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()), bytes));
  }

  // An event the system signals on any change of a value (or of the key's subkeys, or its
  // deletion); one notification per arming.
  // Wine does not signal a key's deletion: a quiet key is asked whether it is still there.
  bool ChangedSinceLastAsked() override {
    if (armed_ && WaitForSingleObject(changed_.get(), 0) == WAIT_TIMEOUT &&
        RegQueryInfoKeyW(key_.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_KEY_DELETED) {
      return false;
    }
    if (!changed_) changed_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!changed_) return true;
    ResetEvent(changed_.get());
    armed_ = RegNotifyChangeKeyValue(key_.get(), FALSE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET,
                                     changed_.get(), TRUE) == ERROR_SUCCESS;
    return true;
  }

 private:
  UniqueHkey key_;
  UniqueHandle changed_;
  bool armed_ = false;
};

}  // namespace

OpenedKey Win32Registry::OpenLocalMachine(std::string_view path, RegistryAccess access, bool create_if_missing) {
  std::string trimmed(path);
  while (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
  const std::wstring wide_path = Widen(trimmed);
  const REGSAM sam = (access == RegistryAccess::kFull ? KEY_ALL_ACCESS : KEY_READ) | KEY_WOW64_32KEY;
  HKEY key = nullptr;
  const LONG status = create_if_missing ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide_path.c_str(), 0, nullptr,
                                                          REG_OPTION_NON_VOLATILE, sam, nullptr, &key, nullptr)
                                        : RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide_path.c_str(), 0, sam, &key);
  if (status != ERROR_SUCCESS) return {nullptr, OutcomeOf(status)};
  return {std::make_unique<Win32RegistryKey>(UniqueHkey(key)), Outcome::kDone};
}

}  // namespace vel::win32
