// Stands in for Windows' route.exe in a test's Wine prefix (Wine has none): appends its
// arguments as one UTF-8 line to route.log beside itself, then answers as route.answer beside
// itself says: the exit code on the first line, the rest written unchanged to its output.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::wstring Beside(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
  std::ofstream(Beside(L"route.log").c_str(), std::ios::app | std::ios::binary) << Utf8(arguments) << "\n";

  std::ifstream answer(Beside(L"route.answer").c_str(), std::ios::binary);
  int exit_code = 0;
  std::string line;
  if (std::getline(answer, line)) exit_code = std::atoi(line.c_str());
  const std::string output((std::istreambuf_iterator<char>(answer)), std::istreambuf_iterator<char>());
  fwrite(output.data(), 1, output.size(), stdout);
  fflush(stdout);
  return exit_code;
}
