#pragma once
// The one wait of a command without a window: each delivery runs what the test gives, with
// Waiting() true meanwhile, as when the window's messages come in during a wait.
#include <functional>

#include "platform/command_wait.h"

namespace vel::fakes {

class FakeCommandWait : public CommandWait {
 public:
  std::function<void()> on_delivery;
  int deliveries = 0;

  void DeliverMessages() override {
    ++deliveries;
    if (!on_delivery || waiting_) return;
    waiting_ = true;
    on_delivery();
    waiting_ = false;
  }
  bool Waiting() const override { return waiting_; }

 private:
  bool waiting_ = false;
};

}  // namespace vel::fakes
