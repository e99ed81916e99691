#pragma once
// One panel per Windows session: a named mutex in the session's namespace says whether a panel
// runs already, and a registered message asks that panel to show its window.
#include <windows.h>

#include "platform/win32/handles.h"

namespace vel::win32 {

// The panel's own mutex, in the session's namespace: another user's panel is no concern of ours.
inline constexpr const wchar_t* kPanelMutexName = L"Local\\VelClientControlPanel";

class SingleInstance {
 public:
  explicit SingleInstance(const wchar_t* mutex_name = kPanelMutexName);
  // True when no other panel of this session holds the mutex; a mutex left by a panel that
  // died counts as free.
  bool First() const { return first_; }

  // Marks the running panel's main window so that a later start finds it.
  static void MarkPanelWindow(HWND window);
  // Waits up to `timeout_ms` for the marked window (the running panel may still be starting)
  // and asks it to show itself. False when none appeared.
  static bool ShowRunningPanel(DWORD timeout_ms);
  // The message a marked window receives when a second start wants it shown.
  static UINT ShowRequestMessage();

 private:
  UniqueHandle mutex_;
  bool first_ = false;
};

}  // namespace vel::win32
