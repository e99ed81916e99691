#pragma once
// The panel put together: the window's events go to the commands, the tray icon is made and
// follows the status monitor's picture, the window's contents are created and it is shown.
// The program and the Windows tests build it through this one place. Windows only.
#include <windows.h>

#include "main/tform1.h"
#include "main/win32/tray_parts.h"
#include "platform/win32/ado_database.h"
#include "platform/win32/form_window.h"

namespace vel {

class Panel {
 public:
  // `environment.widgets` is `window`; the tray picture hook is the panel's own, and so are
  // the database components unless the environment brings its own.
  Panel(win32::FormWindow& window, FormEnvironment environment);
  // The window may outlive the panel: it stops calling the commands.
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

  void ShowOnRequest();

  win32::FormWindow& window;
  win32::AdoDatabase database;
  TrayParts tray;
  TForm1 form;
};

// What the loop does with each message: Tab, Enter and Esc reach the window's controls first.
void DeliverMessage(HWND main_window, MSG& message);
// Runs until the window is gone; the answer is the program's exit code.
int RunMessageLoop(HWND main_window);

}  // namespace vel
