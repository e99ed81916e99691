/*
 * Carries the tray layer's platform calls on Win32: shell notification icons, a hidden top-level
 * window, timers, icon copies, cursor and key state, draining the message queue, and popup menus.
 * Each timer gets its own message-only window whose handler runs the tick. The shell remembers the
 * last hidden window it made and uses it to own menus when the application has no window of its
 * own.
 */
#include "platform/win32/tray_shell.h"

#include <commctrl.h>
#include <shellapi.h>

#include "platform/failure.h"
#include "platform/win32/notify_icon_data.h"
#include "platform/win32/popup_menu.h"

namespace vel::win32 {
namespace {

// Registered once per process, before any tray window needs it.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

class HiddenTrayWindow : public tray::HiddenWindow {
 public:
  HiddenTrayWindow(tray::MessageHandler handler, FailureSink failures)
      : window_(BoundWindow::Kind::kHiddenTopLevel, std::move(handler), std::move(failures)) {}
  tray::WindowHandle Handle() const override { return reinterpret_cast<tray::WindowHandle>(window_.get()); }

 private:
  BoundWindow window_;
};

class WindowTimer : public tray::Timer {
 public:
  WindowTimer(std::function<void()> tick, FailureSink failures)
      : tick_(std::move(tick)),
        window_(
            BoundWindow::Kind::kMessageOnly,
            [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) -> std::intptr_t {
              // Only this timer's WM_TIMER runs the tick, and only while it is enabled. A tick
              // that was already queued when the timer was disabled is dropped here.
              if (message != WM_TIMER || wParam != kTimerId || !enabled_) return 0;
              // The tick may destroy this timer with its owner; it runs from a copy.
              const std::function<void()> tick = tick_;
              tick();
              return 0;
            },
            std::move(failures)) {}
  // The timer is killed in the body, before `window_` itself is destroyed.
  ~WindowTimer() override { SetEnabled(false); }

  void SetEnabled(bool enabled) override {
    enabled_ = enabled;
    Apply();
  }
  bool Enabled() const override { return enabled_; }
  void SetInterval(std::uint32_t milliseconds) override {
    interval_ = milliseconds;
    Apply();
  }
  std::uint32_t Interval() const override { return interval_; }

 private:
  static constexpr UINT_PTR kTimerId = 1;
  // SetTimer with the same id on the same window replaces the running timer, so a new interval
  // restarts the count. An interval of 0 kills the timer even while it is enabled.
  void Apply() {
    if (enabled_ && interval_ > 0) {
      SetTimer(window_.get(), kTimerId, interval_, nullptr);
    } else {
      KillTimer(window_.get(), kTimerId);
    }
  }

  std::function<void()> tick_;
  bool enabled_ = false;
  // Nothing is scheduled until SetEnabled(true) is called.
  std::uint32_t interval_ = 1000;
  // Declared last, so it is built after `tick_` and `enabled_`, which its handler reads, and it is
  // destroyed before them.
  BoundWindow window_;
};

}  // namespace

Win32TrayShell::Win32TrayShell(TrayApplication application, FailureSink failures)
    : application_(std::move(application)), failures_(std::move(failures)) {
  TaskbarCreatedMessage();
}

bool Win32TrayShell::NotifyIcon(tray::NotifyCommand command, const tray::NotifyIconRecord& record) {
  NOTIFYICONDATAW data = ToNotifyIconData(record);
  return Shell_NotifyIconW(static_cast<DWORD>(command), &data) != FALSE;
}

std::unique_ptr<tray::HiddenWindow> Win32TrayShell::CreateHiddenWindow(tray::MessageHandler handler) {
  auto window = std::make_unique<HiddenTrayWindow>(std::move(handler), failures_);
  // Remembered so that MenuOwner has an owner for menus when the application has no window.
  last_hidden_window_ = ToHwnd(window->Handle());
  return window;
}

std::uint32_t Win32TrayShell::TaskbarRestartMessage() const { return TaskbarCreatedMessage(); }

std::unique_ptr<tray::Timer> Win32TrayShell::CreateTimer(std::function<void()> tick) {
  return std::make_unique<WindowTimer>(std::move(tick), failures_);
}

tray::IconHandle Win32TrayShell::CopyIcon(tray::IconHandle icon) {
  // The copy belongs to the caller, who frees it with DestroyIcon.
  return ToIconHandle(::CopyIcon(reinterpret_cast<HICON>(icon)));
}

void Win32TrayShell::DestroyIcon(tray::IconHandle icon) { ::DestroyIcon(reinterpret_cast<HICON>(icon)); }

int Win32TrayShell::ImageCount(tray::ImageListHandle list) {
  return ImageList_GetImageCount(reinterpret_cast<HIMAGELIST>(list));
}

tray::IconHandle Win32TrayShell::ImageIcon(tray::ImageListHandle list, int index) {
  const auto himl = reinterpret_cast<HIMAGELIST>(list);
  // An index outside the list gives 0, the null icon. A picture that is found comes back as a new
  // icon the caller must free.
  if (index < 0 || index >= ImageList_GetImageCount(himl)) return 0;
  return ToIconHandle(ImageList_GetIcon(himl, index, ILD_NORMAL));
}

tray::Point Win32TrayShell::CursorPos() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

bool Win32TrayShell::KeyDown(tray::ModifierKey key) {
  // Shift is the fallback for a value outside the enum.
  int vk = VK_SHIFT;
  switch (key) {
    case tray::ModifierKey::kShift:
      vk = VK_SHIFT;
      break;
    case tray::ModifierKey::kControl:
      vk = VK_CONTROL;
      break;
    case tray::ModifierKey::kAlt:
      vk = VK_MENU;
      break;
  }
  // A negative value means the key is down. This reflects the state as of the last message this
  // thread read, not the live keyboard.
  return GetKeyState(vk) < 0;
}

tray::IconHandle Win32TrayShell::ApplicationIcon() { return ToIconHandle(application_.icon); }

void Win32TrayShell::SetApplicationWindowForeground() {
  if (application_.window != nullptr) SetForegroundWindow(application_.window);
}

void Win32TrayShell::ProcessMessages() {
  MSG msg;
  // Removes every message waiting for this thread, not only the tray's. Reposting WM_QUIT stops
  // the drain at once.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave the quit for the program's own loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HWND Win32TrayShell::MenuOwner() const {
  if (application_.window != nullptr) return application_.window;
  // The hidden window may have been destroyed since it was made.
  return IsWindow(last_hidden_window_) ? last_hidden_window_ : nullptr;
}

void Win32TrayShell::ShowPopupMenu(tray::MenuHandle menu, tray::Point at, tray::MenuAlignment alignment) {
  const auto hmenu = reinterpret_cast<HMENU>(menu);
  const HWND owner = MenuOwner();
  if (hmenu == nullptr || owner == nullptr) return;
  // Menus that PopupMenu knows are shown through it, with the requested alignment. Any other menu
  // is tracked directly and the alignment is ignored.
  if (PopupMenu* table = PopupMenu::FromHandle(hmenu)) {
    table->Popup(owner, POINT{at.x, at.y}, alignment);
    return;
  }
  TrackPopupMenu(hmenu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
  // A message posted to the owner after the menu closes lets the next tray menu close properly
  // when the user clicks elsewhere.
  PostMessageW(owner, WM_NULL, 0, 0);
}

}  // namespace vel::win32
