/*
 * Gives a never-shown window a procedure that forwards every message to one stored handler and
 * turns the handler's exceptions into calls to a failure sink. The constructor stores handler and
 * sink in a shared Binding and puts its address in the window's user data, where the procedure
 * finds it. The destructor clears that slot before destroying the window.
 */
#include "platform/win32/bound_window.h"

#include <exception>

#include "platform/failure.h"

namespace vel::win32 {

struct BoundWindow::Binding : std::enable_shared_from_this<BoundWindow::Binding> {
  tray::MessageHandler handler;
  FailureSink failures;
};

namespace {

constexpr wchar_t kClassName[] = L"VelBoundWindow";

LRESULT CALLBACK BoundWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* binding = reinterpret_cast<BoundWindow::Binding*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before the constructor stores the binding (those sent during
  // CreateWindowExW) or after the destructor clears it get default processing.
  if (binding == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The handler may destroy the window's owner; the binding lives until the call returns.
  const std::shared_ptr<BoundWindow::Binding> keep = binding->shared_from_this();
  try {
    return static_cast<LRESULT>(keep->handler(message, wParam, lParam));
  } catch (const SilentAbort&) {
  } catch (const std::exception& e) {
    if (keep->failures) keep->failures(e.what());
  } catch (...) {
    // A thrown value that is not a std::exception reaches the sink with empty text.
    if (keep->failures) keep->failures("");
  }
  // A handler that threw answers 0 to the sender.
  return 0;
}

ATOM RegisterBoundWindowClass() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = BoundWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  return RegisterClassExW(&wc);
}

}  // namespace

BoundWindow::BoundWindow(Kind kind, tray::MessageHandler handler, FailureSink failures)
    : binding_(std::make_shared<Binding>()) {
  // A function-local static, so the class is registered once per process, on the first
  // construction.
  static const ATOM window_class = RegisterBoundWindowClass();
  binding_->handler = std::move(handler);
  binding_->failures = std::move(failures);
  // A top-level popup that is never shown: no parent, no taskbar button.
  const HWND parent = kind == Kind::kMessageOnly ? HWND_MESSAGE : nullptr;
  window_.reset(CreateWindowExW(WS_EX_TOOLWINDOW, MAKEINTATOM(window_class), L"", WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr));
  if (!window_) throw Failure("Cannot create window");
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(binding_.get()));
}

BoundWindow::~BoundWindow() {
  if (window_) SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  window_.reset();
}

}  // namespace vel::win32
