/*
 * Builds an HMENU from a table of items, giving each item the command id kFirstMenuCommand plus
 * its position. The menu's data holds `this`, so FromHandle maps a handle back to the table. Popup
 * tracks the menu with its result returned, then posts the chosen id to a message-only window,
 * whose callback HandleDispatch runs the item's OnClick later from the message loop.
 */
#include "platform/win32/popup_menu.h"

#include "platform/failure.h"
#include "platform/win32/unicode.h"

namespace vel::win32 {

PopupMenu::PopupMenu(std::vector<PopupMenuItem> items, FailureSink failures)
    : items_(std::move(items)),
      handle_(CreatePopupMenu()),
      dispatch_(
          BoundWindow::Kind::kMessageOnly,
          [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
            return HandleDispatch(message, wParam);
          },
          std::move(failures)) {
  if (!handle_) throw Failure("Cannot create menu");
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // A separator takes no id but still uses its position, so ids keep matching indexes. Example:
    // items {A, "-", B} give B the id 3 and index 2.
    if (items_[i].caption == "-") {
      AppendMenuW(handle_.get(), MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring caption = Widen(items_[i].caption);
    AppendMenuW(handle_.get(), MF_STRING, kFirstMenuCommand + i, caption.c_str());
  }
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_MENUDATA;
  info.dwMenuData = reinterpret_cast<ULONG_PTR>(this);
  SetMenuInfo(handle_.get(), &info);
  menu_.Handle = reinterpret_cast<tray::MenuHandle>(handle_.get());
}

PopupMenu* PopupMenu::FromHandle(HMENU menu) {
  MENUINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = MIM_MENUDATA;
  // A menu without this data, or a failed query, answers nullptr.
  if (!GetMenuInfo(menu, &info)) return nullptr;
  return reinterpret_cast<PopupMenu*>(info.dwMenuData);
}

void PopupMenu::Popup(HWND owner, POINT at, tray::MenuAlignment alignment) {
  UINT flags = TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
  switch (alignment) {
    case tray::MenuAlignment::kLeft:
      flags |= TPM_LEFTALIGN;
      break;
    case tray::MenuAlignment::kRight:
      flags |= TPM_RIGHTALIGN;
      break;
    case tray::MenuAlignment::kCenter:
      flags |= TPM_CENTERALIGN;
      break;
  }
  // Only items with a `checked` callback are updated; the others keep their state.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].checked) continue;
    CheckMenuItem(handle_.get(), static_cast<UINT>(kFirstMenuCommand + i),
                  MF_BYCOMMAND | (items_[i].checked() ? MF_CHECKED : MF_UNCHECKED));
  }
  // TPM_RETURNCMD makes the call return the chosen id, or 0 when dismissed. TPM_NONOTIFY keeps
  // WM_COMMAND away from the owner.
  const UINT command = static_cast<UINT>(TrackPopupMenu(handle_.get(), flags, at.x, at.y, 0, owner, nullptr));
  // Lets the menu close properly the next time (the owner must see one more message).
  PostMessageW(owner, WM_NULL, 0, 0);
  // Posted rather than run here, so OnClick runs after this call has returned and the menu has
  // closed.
  if (command != 0) PostMessageW(dispatch_.get(), WM_COMMAND, command, 0);
}

void PopupMenu::Click(const std::string& name) {
  for (const PopupMenuItem& item : items_) {
    // The first item with this name and a handler runs; the copy keeps it alive if the handler
    // destroys the menu.
    if (item.name == name && item.OnClick) {
      const std::function<void()> on_click = item.OnClick;
      on_click();
      return;
    }
  }
}

std::intptr_t PopupMenu::HandleDispatch(std::uint32_t message, std::uintptr_t wParam) {
  if (message != WM_COMMAND) return 0;
  // An id below kFirstMenuCommand wraps around to a huge index and is rejected by the size test.
  const std::size_t index = LOWORD(wParam) - kFirstMenuCommand;
  if (index >= items_.size() || !items_[index].OnClick) return 0;
  // A copy: the item's handler may destroy this menu (the program ends through it).
  const std::function<void()> on_click = items_[index].OnClick;
  on_click();
  return 0;
}

}  // namespace vel::win32
