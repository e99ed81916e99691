/*
 * Answers the support report's questions by asking Windows directly: the local clock, the version
 * from ntdll's RtlGetVersion, membership of the administrators' group in the current token, a
 * file's size and last write time, and clipboard text. Failures are thrown as Failure, mostly with
 * the system's error text; the clipboard alone answers with false.
 */
#include "platform/win32/workstation.h"

#include <string>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {
namespace {

LocalDateTime FromSystemTime(const SYSTEMTIME& time) {
  return {time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond};
}

// Taken at once, before anything else can overwrite the thread's last error.
[[noreturn]] void FailWithLastError() { throw Failure(SystemErrorText(GetLastError())); }

// ntdll's own functions: RtlGetVersion tells the truth whatever the manifest declares, and
// wine_get_version is there only under Wine.
FARPROC NtdllFunction(const char* name) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // GetProcAddress gives null for an export ntdll lacks, which is how callers tell the function is
  // absent.
  return ntdll != nullptr ? GetProcAddress(ntdll, name) : nullptr;
}

bool WindowsIs64Bit() {
  // A 64-bit build can only run on 64-bit Windows; a 32-bit build asks whether it runs under
  // WOW64, and a failed IsWow64Process counts as 32-bit.
  if constexpr (sizeof(void*) == 8) return true;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

LocalDateTime SystemWorkstation::Now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return FromSystemTime(now);
}

std::string SystemWorkstation::WindowsVersion() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto rtl_get_version = reinterpret_cast<RtlGetVersionFunction>(NtdllFunction("RtlGetVersion"));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  // RtlGetVersion returns an NTSTATUS, where 0 means success.
  if (rtl_get_version == nullptr || rtl_get_version(&version) != 0) throw Failure("Windows не назвала свою версию");
  std::string text = "Windows " + std::to_string(version.dwMajorVersion) + "." +
                     std::to_string(version.dwMinorVersion) + " (сборка " + std::to_string(version.dwBuildNumber) + ")";
  // The service-pack text is appended only when there is one.
  if (version.szCSDVersion[0] != L'\0') text += " " + Narrow(version.szCSDVersion);
  text += WindowsIs64Bit() ? ", 64-разрядная" : ", 32-разрядная";
  using WineGetVersionFunction = const char*(CDECL*)();
  // The export is looked up at run time, so this suffix appears only where ntdll provides it.
  if (const auto wine = reinterpret_cast<WineGetVersionFunction>(NtdllFunction("wine_get_version"))) {
    text += ", Wine " + std::string(wine());
  }
  return text;
}

// Membership that counts: under UAC a token that is not elevated holds the group only to deny.
bool SystemWorkstation::RunsAsAdministrator() {
  SID_IDENTIFIER_AUTHORITY nt_authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!AllocateAndInitializeSid(&nt_authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                0, &administrators)) {
    FailWithLastError();
  }
  BOOL member = FALSE;
  // A null token makes the check use the calling thread's own token.
  const BOOL asked = CheckTokenMembership(nullptr, administrators, &member);
  // The error is read before FreeSid can overwrite it, and the SID is freed on both paths before
  // the throw.
  const DWORD error = GetLastError();
  FreeSid(administrators);
  if (!asked) throw Failure(SystemErrorText(error));
  return member != FALSE;
}

FileFacts SystemWorkstation::FileFactsOf(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) FailWithLastError();
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // The last write time is UTC; a null zone converts it with the current time-zone settings.
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    FailWithLastError();
  }
  // Example: high 1 and low 5 give 4294967301 bytes.
  return {(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow, FromSystemTime(local)};
}

bool SystemWorkstation::PutOnClipboard(std::string_view text) {
  // Without an owner callback the clipboard is opened for no window.
  return PutTextOnClipboard(owner_ ? owner_() : nullptr, Widen(text));
}

}  // namespace vel::win32
