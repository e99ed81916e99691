// timeout.exe for the end-to-end tests' Wine prefix, which has none: "TIMEOUT /T <seconds>
// [/NOBREAK]" waits that long, or until a key is pressed in the console unless /NOBREAK.
// Never part of the product.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool KeyPressed(HANDLE input) {
  INPUT_RECORD record{};
  DWORD read = 0;
  while (PeekConsoleInputW(input, &record, 1, &read) && read == 1) {
    ReadConsoleInputW(input, &record, 1, &read);
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return true;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  long seconds = -2;
  bool no_break = false;
  for (int i = 1; i < argc; ++i) {
    if (_wcsicmp(argv[i], L"/T") == 0 && i + 1 < argc)
      seconds = std::wcstol(argv[++i], nullptr, 10);
    else if (_wcsicmp(argv[i], L"/NOBREAK") == 0)
      no_break = true;
  }
  if (seconds < -1 || seconds > 99999) {
    std::fprintf(stderr, "ERROR: Invalid syntax. Usage: TIMEOUT /T seconds [/NOBREAK]\n");
    return 1;
  }
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  const bool console = GetConsoleMode(input, &mode) != FALSE;
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  std::printf("Waiting for %ld seconds, press a key to continue ...\n", seconds);
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    const DWORD left = static_cast<DWORD>(deadline - now);
    if (console && !no_break) {
      if (WaitForSingleObject(input, left) == WAIT_OBJECT_0 && KeyPressed(input)) break;
    } else {
      Sleep(left);
    }
  }
  std::printf("\n");
  return 0;
}
