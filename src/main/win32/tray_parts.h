#pragma once
// The window's notification-area icon (`trayico`) with its pictures (`ImageList1`) and pop-up
// menu (`pmenu`), wired to the window's commands. Windows only, beside the entry point.
#include <windows.h>

#include <memory>
#include <string>

#include "main/tform1.h"
#include "platform/win32/handles.h"
#include "platform/win32/popup_menu.h"
#include "platform/win32/tray_shell.h"
#include "tray/tray_icon.h"

namespace vel {

// Members are destroyed in reverse order: the icon goes before what it shows.
struct TrayParts {
  win32::UniqueIcon base_icon;
  win32::UniqueImageList ImageList1;
  std::unique_ptr<win32::PopupMenu> pmenu;
  std::unique_ptr<win32::Win32TrayShell> shell;
  std::unique_ptr<tray::TTrayIcon> trayico;

  // Shows the icon; a refusal of the shell propagates.
  void Create(TForm1& form, HWND main_window);
  void ShowImage(int index);
  void ShowBalloon(const std::string& title, const std::string& text);
};

}  // namespace vel
