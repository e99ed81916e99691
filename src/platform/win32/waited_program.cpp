#include <windows.h>

#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/launcher.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {

// The window's messages are delivered while the program runs, so it repaints and the timer
// ticks; a quit request seen meanwhile is handed back to the message loop afterwards.
ProgramExit ShellLauncher::RunProgramAndWait(std::string_view command_line) {
  std::wstring line = Widen(command_line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    const DWORD error = GetLastError();
    return {SystemError{error, SystemErrorText(error)}, 0};
  }
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);
  HANDLE waited = process.get();
  bool quit = false;
  WPARAM quit_code = 0;
  for (;;) {
    const DWORD woken = MsgWaitForMultipleObjects(1, &waited, FALSE, INFINITE, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;  // ended, or the wait itself failed
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        quit = true;
        quit_code = message.wParam;
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quit_code));
  if (WaitForSingleObject(process.get(), 0) != WAIT_OBJECT_0) {
    const DWORD error = GetLastError();
    return {SystemError{error, SystemErrorText(error)}, 0};
  }
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return {std::nullopt, code};
}

}  // namespace vel::win32
