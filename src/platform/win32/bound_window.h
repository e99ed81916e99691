#pragma once
// A window whose messages all go to one handler. A failure the handler raises stops at the
// window's edge and goes to the failure sink, since it must not cross the system's frames.
#include <windows.h>

#include <functional>
#include <memory>
#include <string_view>

#include "platform/tray_shell.h"
#include "platform/win32/handles.h"

namespace vel::win32 {

// Shows a failure's text to the operator; SilentAbort never reaches it.
using FailureSink = std::function<void(std::string_view text)>;

class BoundWindow {
 public:
  enum class Kind {
    kHiddenTopLevel,  // receives broadcasts such as "TaskbarCreated"; never shown
    kMessageOnly,     // timers and posted commands only
  };
  // The handler's answer goes back to the sender; there is no default processing.
  BoundWindow(Kind kind, tray::MessageHandler handler, FailureSink failures);
  ~BoundWindow();
  BoundWindow(const BoundWindow&) = delete;
  BoundWindow& operator=(const BoundWindow&) = delete;

  HWND get() const { return window_.get(); }

  struct Binding;

 private:
  std::shared_ptr<Binding> binding_;
  UniqueWindow window_;
};

}  // namespace vel::win32
