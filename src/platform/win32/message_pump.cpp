/*
 * Counts nested waits and delivers the calling thread's messages during each one. A WM_QUIT seen
 * meanwhile is held rather than dispatched, and is posted again when the outermost Scope ends.
 * DeliverMessages and WaitFor each hold a Scope, so the delivery inside WaitUntil nests inside the
 * wait.
 */
#include "platform/win32/message_pump.h"

namespace vel::win32 {

MessagePump& MessagePump::OfWindowThread() {
  static MessagePump pump;
  return pump;
}

MessagePump::Scope::~Scope() {
  // Only the scope that brings the count back to zero reposts the quit. The flag is cleared first
  // so it is posted once, with the last exit code seen.
  if (--pump_.waits_ > 0 || !pump_.quit_seen_) return;
  pump_.quit_seen_ = false;
  PostQuitMessage(static_cast<int>(pump_.quit_code_));
}

void MessagePump::DeliverMessages() {
  const Scope scope(*this);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit_seen_ = true;
      quit_code_ = message.wParam;
      // Removed from the queue so the wait goes on; the destructor above reposts it later.
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

DWORD MessagePump::WaitFor(HANDLE handle, DWORD time_ms) {
  const Scope scope(*this);
  // The deadline is an absolute tick count, so wake-ups for messages do not stretch the wait. With
  // a null handle only the time can end it.
  return WaitUntil(handle, GetTickCount64() + time_ms);
}

void MessagePump::Rest(std::chrono::milliseconds time) { WaitFor(nullptr, static_cast<DWORD>(time.count())); }

DWORD MessagePump::WaitUntil(HANDLE handle, ULONGLONG until) {
  const DWORD count = handle != nullptr ? 1 : 0;
  for (;;) {
    DeliverMessages();
    // Checked after delivery and before the time test, so an already signalled handle answers
    // WAIT_OBJECT_0 even with a zero time.
    if (handle != nullptr && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) return WAIT_OBJECT_0;
    const ULONGLONG now = GetTickCount64();
    if (now >= until) return WAIT_TIMEOUT;
    // Messages already in the queue wake it too, not only new ones.
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, count != 0 ? &handle : nullptr,
                                                    static_cast<DWORD>(until - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woken == WAIT_FAILED) return WAIT_FAILED;
  }
}

}  // namespace vel::win32
