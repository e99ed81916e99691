// The text editor for the end-to-end test's Wine prefix, registered there as the shell's "open"
// of .txt files: writes the file it was given into editor_opened.txt beside itself, then stays
// open, as an editor does, until the prefix ends. Never part of the product.
#include <windows.h>
#include <shellapi.h>

#include <string>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring opened = argv != nullptr && argc > 1 ? argv[1] : L"";
  LocalFree(argv);
  std::wstring record(MAX_PATH, L'\0');
  record.resize(GetModuleFileNameW(nullptr, record.data(), static_cast<DWORD>(record.size())));
  record = record.substr(0, record.find_last_of(L'\\') + 1) + L"editor_opened.txt";
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, opened.c_str(), static_cast<int>(opened.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, opened.c_str(), static_cast<int>(opened.size()), utf8.data(), size, nullptr, nullptr);
  utf8 += "\n";
  // Written whole under a temporary name and then renamed: the test never reads half a line.
  const std::wstring temporary = record + L".part";
  const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
  CloseHandle(file);
  if (!MoveFileExW(temporary.c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING)) return 1;
  Sleep(INFINITE);
  return 0;
}
