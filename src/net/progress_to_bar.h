#pragma once
// The client's progress shown on the window's progress bar, the whole window repainted with it:
// a fast download leaves the window's messages for a slice of time at most (http/connection.h),
// and the bar must not look stuck meanwhile. The bar is given a position only when its picture
// changes: a bar a hundred pixels wide shows a download of thousands of blocks in at most a
// hundred steps, and every position it is given costs a paint.
#include <chrono>
#include <cstdint>
#include <functional>

#include "http/progress.h"

namespace vel {
class ProgressBar;
class MainWindow;
}  // namespace vel

namespace vel::net {

class ProgressToBar final : public http::ProgressSink {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // Repainting the whole window costs milliseconds (tens under Wine), a block of 32 KiB on a
  // fast line far less: the window is repainted once this long has passed since the transfer
  // began or was last repainted. The chunks of one chunked body are one transfer for this clock.
  static constexpr std::chrono::milliseconds kRepaintInterval{200};

  ProgressToBar(
      ProgressBar& bar, MainWindow& window,
      std::function<TimePoint()> now = [] { return std::chrono::steady_clock::now(); })
      : bar_(bar), window_(window), now_(std::move(now)) {}

  void Begin(std::int64_t total) override;  // ClientWorkBegin
  void BeginNextChunk(std::int64_t total) override;
  void Work(std::int64_t count) override;  // ClientWork
  void End() override;                     // ClientWorkEnd

 private:
  ProgressBar& bar_;
  MainWindow& window_;
  std::function<TimePoint()> now_;
  TimePoint last_repaint_{};
  std::int64_t total_ = 0;
  std::int64_t shown_ = 0;  // the position the bar was last given

  void ShowBar(std::int64_t total);
};

}  // namespace vel::net
