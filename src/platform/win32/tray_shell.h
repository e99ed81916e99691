#pragma once
// The tray shell over the Windows notification area and window system.
#include <windows.h>

#include <string>

#include "platform/tray_shell.h"
#include "platform/win32/bound_window.h"

namespace vel::win32 {

// The application as the tray component sees it. The icon stays the caller's.
struct TrayApplication {
  std::string title;      // "Запись на прием"
  HICON icon = nullptr;   // shown when the component has no picture of its own
  HWND window = nullptr;  // brought to the foreground and owning the pop-up menu
};

class Win32TrayShell : public tray::TrayShell {
 public:
  // `failures` receives what an event handler raised inside a window message or timer tick.
  Win32TrayShell(TrayApplication application, FailureSink failures);

  void SetApplication(TrayApplication application) { application_ = std::move(application); }
  const TrayApplication& Application() const { return application_; }

  bool NotifyIcon(tray::NotifyCommand command, const tray::NotifyIconRecord& record) override;
  std::unique_ptr<tray::HiddenWindow> CreateHiddenWindow(tray::MessageHandler handler) override;
  std::uint32_t TaskbarRestartMessage() const override;
  std::unique_ptr<tray::Timer> CreateTimer(std::function<void()> tick) override;
  tray::IconHandle CopyIcon(tray::IconHandle icon) override;
  void DestroyIcon(tray::IconHandle icon) override;
  int ImageCount(tray::ImageListHandle list) override;
  tray::IconHandle ImageIcon(tray::ImageListHandle list, int index) override;
  tray::Point CursorPos() override;
  bool KeyDown(tray::ModifierKey key) override;
  std::string ApplicationTitle() override { return application_.title; }
  tray::IconHandle ApplicationIcon() override;
  void SetApplicationWindowForeground() override;
  void ProcessMessages() override;
  void ShowPopupMenu(tray::MenuHandle menu, tray::Point at, tray::MenuAlignment alignment) override;

 private:
  HWND MenuOwner() const;

  TrayApplication application_;
  FailureSink failures_;
  HWND last_hidden_window_ = nullptr;  // owns the menu when the application has no window
};

// Conversions between the portable handles and the Win32 ones.
inline tray::IconHandle ToIconHandle(HICON icon) { return reinterpret_cast<tray::IconHandle>(icon); }
inline tray::ImageListHandle ToImageListHandle(HIMAGELIST list) {
  return reinterpret_cast<tray::ImageListHandle>(list);
}
inline HWND ToHwnd(tray::WindowHandle window) { return reinterpret_cast<HWND>(window); }

}  // namespace vel::win32
