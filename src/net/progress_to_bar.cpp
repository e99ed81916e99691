#include "net/progress_to_bar.h"

#include "platform/widgets.h"

namespace vel::net {

void ProgressToBar::Begin(std::int64_t total) {
  ShowBar(total);
  last_repaint_ = now_();
}

void ProgressToBar::BeginNextChunk(std::int64_t total) { ShowBar(total); }

void ProgressToBar::ShowBar(std::int64_t total) {
  bar_.SetVisible(true);
  bar_.SetRange(total);
  total_ = total;
  shown_ = 0;
}

// The width is asked every time: a bar resized during the transfer redraws its last position at
// the new size, and the next one is compared at that size. The last byte always brings the full
// bar's own position, whatever the rounding; a bar without a range shows nothing to follow.
void ProgressToBar::Work(std::int64_t count) {
  const int width = bar_.Width();
  const bool completes = count >= total_ && shown_ < total_;
  if (completes || FilledWidth(count, total_, width) != FilledWidth(shown_, total_, width)) {
    bar_.SetPosition(count);
    shown_ = count;
  }
  const TimePoint now = now_();
  if (now - last_repaint_ < kRepaintInterval) return;
  window_.Repaint();
  last_repaint_ = now;
}

void ProgressToBar::End() {
  bar_.SetVisible(false);
  bar_.SetPosition(0);
  shown_ = 0;
}

}  // namespace vel::net
