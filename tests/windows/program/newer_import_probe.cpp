// A program that imports what the Windows 7 check must refuse: one function that first came
// with Windows 8 and one the list does not name. Only built and read, never run.
#include <windows.h>

extern "C" __declspec(dllimport) void WINAPI GetSystemTimePreciseAsFileTime(LPFILETIME);

int main() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  Beep(440, 1);
  return static_cast<int>(now.dwLowDateTime & 1);
}
