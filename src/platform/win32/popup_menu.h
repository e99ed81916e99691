#pragma once
// A pop-up menu built from a table. A chosen item's OnClick runs from the message loop after
// the menu has closed, so it may end the program or destroy the window that showed the menu.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tray_shell.h"
#include "platform/win32/bound_window.h"
#include "platform/win32/handles.h"

namespace vel::win32 {

struct PopupMenuItem {
  std::string name;     // designer name, e.g. "N20"
  std::string caption;  // UTF-8; "-" is a separator
  std::function<void()> OnClick;
  std::function<bool()> checked{};  // a check mark, asked each time the menu is shown
};

class PopupMenu {
 public:
  PopupMenu(std::vector<PopupMenuItem> items, FailureSink failures);
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // What the tray component holds as its PopupMenu.
  tray::TPopupMenu& Menu() { return menu_; }
  HMENU get() const { return handle_.get(); }

  // Shows the menu at a screen position for `owner` and returns when it has closed.
  void Popup(HWND owner, POINT at, tray::MenuAlignment alignment);
  // Runs the item's OnClick as a choice in the menu would, now.
  void Click(const std::string& name);

  // The table's menu behind a handle, or nullptr for a menu made elsewhere.
  static PopupMenu* FromHandle(HMENU menu);

 private:
  std::intptr_t HandleDispatch(std::uint32_t message, std::uintptr_t wParam);

  std::vector<PopupMenuItem> items_;
  UniqueMenu handle_;
  tray::TPopupMenu menu_;
  BoundWindow dispatch_;  // receives the chosen command after the menu has closed
};

// Menu command ids are the item's position plus this.
inline constexpr UINT kFirstMenuCommand = 1;

}  // namespace vel::win32
