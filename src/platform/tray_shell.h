#pragma once
// What the notification-area icon component needs from the shell and the window system.
// Pictures, image lists, menus and windows are opaque handles here; the Win32 layer gives
// them meaning, the tests' fake shell records what it is told.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vel::tray {

using IconHandle = std::uintptr_t;       // 0: no picture
using ImageListHandle = std::uintptr_t;  // 0: no list
using MenuHandle = std::uintptr_t;
using WindowHandle = std::uintptr_t;

// Flags and message numbers carried by the record and the hidden window.
inline constexpr std::uint32_t kNifMessage = 0x01;
inline constexpr std::uint32_t kNifIcon = 0x02;
inline constexpr std::uint32_t kNifTip = 0x04;
inline constexpr std::uint32_t kNifInfo = 0x10;
inline constexpr std::uint32_t kTrayCallbackMessage = 0x0400 + 1;  // WM_USER + 1

inline constexpr std::size_t kTipLimit = 127;  // characters, without the terminating zero
inline constexpr std::size_t kInfoLimit = 255;
inline constexpr std::size_t kInfoTitleLimit = 63;

// The shell's notification record, kept whole and sent whole. Texts are UTF-8 and already
// cut to their limits in characters; the platform edge converts them into its own fields.
struct NotifyIconRecord {
  WindowHandle hWnd = 0;
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  IconHandle hIcon = 0;
  std::string szTip;
  std::uint32_t dwState = 0;
  std::uint32_t dwStateMask = 0;
  std::string szInfo;
  std::uint32_t uTimeout = 0;
  std::string szInfoTitle;
  std::uint32_t dwInfoFlags = 0;
};

enum class NotifyCommand : std::uint32_t { kAdd = 0, kModify = 1, kDelete = 2 };

struct Point {
  int x = 0;
  int y = 0;
};

enum class ModifierKey { kShift, kControl, kAlt };

enum class MenuAlignment { kLeft, kRight, kCenter };

// The pop-up menu as the component sees it: the platform's menu plus the two things the
// right-click path sets on it.
struct TPopupMenu {
  MenuHandle Handle = 0;
  MenuAlignment Alignment = MenuAlignment::kLeft;
  bool AutoPopup = true;
  const void* PopupComponent = nullptr;  // who called the menu up last
};

// Receives every message sent to a hidden window; the answer goes back to the sender.
using MessageHandler = std::function<std::intptr_t(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;

// A top-level window that is never shown; destroying the object destroys the window.
class HiddenWindow {
 public:
  virtual ~HiddenWindow() = default;
  virtual WindowHandle Handle() const = 0;
};

// A timer that ticks on the GUI thread every interval while enabled.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetInterval(std::uint32_t milliseconds) = 0;
  virtual std::uint32_t Interval() const = 0;
};

class TrayShell {
 public:
  virtual ~TrayShell() = default;

  // Adds, updates or removes the icon named by hWnd and uID; true when the shell agreed.
  virtual bool NotifyIcon(NotifyCommand command, const NotifyIconRecord& record) = 0;

  virtual std::unique_ptr<HiddenWindow> CreateHiddenWindow(MessageHandler handler) = 0;
  // The number of the broadcast sent when the taskbar has been created anew.
  virtual std::uint32_t TaskbarRestartMessage() const = 0;
  // Disabled, ticking to `tick`.
  virtual std::unique_ptr<Timer> CreateTimer(std::function<void()> tick) = 0;

  // Pictures. Copies and list pictures are new icons the caller frees with DestroyIcon.
  virtual IconHandle CopyIcon(IconHandle icon) = 0;
  virtual void DestroyIcon(IconHandle icon) = 0;
  virtual int ImageCount(ImageListHandle list) = 0;
  // Picture `index` as a new icon; 0 for a number the list does not hold.
  virtual IconHandle ImageIcon(ImageListHandle list, int index) = 0;

  virtual Point CursorPos() = 0;
  virtual bool KeyDown(ModifierKey key) = 0;

  // The application: its title, its icon (not handed over), its own top-level window.
  virtual std::string ApplicationTitle() = 0;
  virtual IconHandle ApplicationIcon() = 0;
  virtual void SetApplicationWindowForeground() = 0;
  virtual void ProcessMessages() = 0;

  // Shows the menu at a screen position; returns when the menu has closed.
  virtual void ShowPopupMenu(MenuHandle menu, Point at, MenuAlignment alignment) = 0;
};

}  // namespace vel::tray
