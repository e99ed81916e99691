// Stands in, in a test's own working directory only, for a program the panel waits for (copied
// there as route.exe or msiexec.exe): writes its process id to "<its name>.started" in the
// working directory, then runs for VEL_SLOW_PROGRAM_MS milliseconds, or when that is unset until
// it is stopped, and ends with exit code 0. Never part of the product.
#include <windows.h>

#include <cwchar>
#include <fstream>
#include <string>

int wmain() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.find_last_of(L'.'));
  const std::wstring marker = name + L".started";
  // Written aside and renamed, so that a reader never sees it half written.
  std::ofstream((name + L".partial").c_str(), std::ios::binary) << GetCurrentProcessId();
  MoveFileExW((name + L".partial").c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING);

  wchar_t milliseconds[32] = {};
  const DWORD set = GetEnvironmentVariableW(L"VEL_SLOW_PROGRAM_MS", milliseconds, 32);
  Sleep(set > 0 && set < 32 ? static_cast<DWORD>(std::wcstoul(milliseconds, nullptr, 10)) : INFINITE);
  return 0;
}
