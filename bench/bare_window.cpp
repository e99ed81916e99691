// The reference for start-up, idle cost and memory: one plain top-level window and its message
// loop, built and linked the way the panel is (static, i686), doing nothing else.
#include <windows.h>

#include "plain_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  if (!vel::bench::ShowPlainWindow(instance, L"VelBenchBareWindow", L"vel bench bare window",
                                   vel::bench::PlainWindowProc)) {
    return 1;
  }
  return vel::bench::RunMessageLoop();
}
