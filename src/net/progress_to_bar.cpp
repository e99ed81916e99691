#include "net/progress_to_bar.h"

#include "platform/widgets.h"

namespace vel::net {

void ProgressToBar::Begin(std::int64_t total) {
  bar_.SetVisible(true);
  bar_.SetRange(total);
  last_repaint_ = now_();
}

void ProgressToBar::Work(std::int64_t count) {
  bar_.SetPosition(count);
  const TimePoint now = now_();
  if (now - last_repaint_ < kRepaintInterval) return;
  window_.Repaint();
  last_repaint_ = now;
}

void ProgressToBar::End() {
  bar_.SetVisible(false);
  bar_.SetPosition(0);
}

}  // namespace vel::net
