#pragma once
// The client's progress shown on the window's progress bar, the window repainted at once
// because a transfer blocks its message loop.
#include "net/progress.h"

namespace vel {
class ProgressBar;
class MainWindow;
}  // namespace vel

namespace vel::net {

class ProgressToBar final : public ProgressSink {
 public:
  ProgressToBar(ProgressBar& bar, MainWindow& window) : bar_(bar), window_(window) {}

  void Begin(std::int64_t total) override;   // ClientWorkBegin
  void Work(std::int64_t count) override;    // ClientWork
  void End() override;                       // ClientWorkEnd

 private:
  ProgressBar& bar_;
  MainWindow& window_;
};

}  // namespace vel::net
