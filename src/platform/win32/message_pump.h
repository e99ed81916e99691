#pragma once
// The Win32 side of the one wait (platform/command_wait.h): the thread's messages are delivered
// as a modal box delivers them. A quit request seen during a wait is handed back to the message
// loop when the outermost wait ends.
#include <windows.h>

#include <chrono>

#include "platform/command_wait.h"

namespace vel::win32 {

class MessagePump final : public CommandWait {
 public:
  // The panel's pump, used on the window's thread (it delivers the calling thread's messages).
  static MessagePump& OfWindowThread();

  void DeliverMessages() override;
  bool Waiting() const override { return waits_ > 0; }

  // Until `handle` is signalled or `time` has passed, delivering messages as they come. Answers
  // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (GetLastError tells why).
  DWORD WaitFor(HANDLE handle, DWORD time_ms);
  // Rests for `time`, delivering messages as they come: the service manager's waits.
  void Rest(std::chrono::milliseconds time);

  // Marks a wait for as long as it lives: Waiting() is true, a held quit waits for its end.
  class Scope {
   public:
    explicit Scope(MessagePump& pump) : pump_(pump) { ++pump_.waits_; }
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    MessagePump& pump_;
  };

 private:
  DWORD WaitUntil(HANDLE handle, ULONGLONG until);

  int waits_ = 0;
  bool quit_seen_ = false;
  WPARAM quit_code_ = 0;
};

}  // namespace vel::win32
