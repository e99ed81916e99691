// The progress bar adapter: what reaches the bar and when the window repaints.
#include "net/progress_to_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/widgets.h"

namespace vel::net {
namespace {

using ::testing::ElementsAre;

class FakeBar : public ProgressBar {
 public:
  void SetVisible(bool v) override { log.push_back(v ? "show" : "hide"); }
  void SetRange(long long m) override { log.push_back("max " + std::to_string(m)); }
  void SetPosition(long long p) override { log.push_back("pos " + std::to_string(p)); }
  std::vector<std::string>& log;
  explicit FakeBar(std::vector<std::string>& l) : log(l) {}
};

class FakeWindow : public MainWindow {
 public:
  explicit FakeWindow(std::vector<std::string>& l) : log(l) {}
  std::string Caption() const override { return {}; }
  void SetCaption(std::string_view) override {}
  void Show() override {}
  void Hide() override {}
  void StayOnTop() override {}
  Rect Bounds() const override { return {}; }
  void MoveTo(int, int) override {}
  Rect WorkArea() const override { return {}; }
  void Close() override {}
  void Repaint() override { log.push_back("repaint"); }
  std::vector<std::string>& log;
};

// A clock that stands still until the test moves it.
struct StepClock {
  ProgressToBar::TimePoint now{};
  std::function<ProgressToBar::TimePoint()> Source() {
    return [this] { return now; };
  }
};

TEST(ProgressToBar, BarFollowsTheTransferAndTheWindowRepaintsAtOnce) {
  std::vector<std::string> log;
  FakeBar bar(log);
  FakeWindow window(log);
  StepClock clock;
  ProgressToBar progress(bar, window, clock.Source());
  progress.Begin(70000);
  clock.now += ProgressToBar::kRepaintInterval;
  progress.Work(32768);
  clock.now += ProgressToBar::kRepaintInterval;
  progress.Work(70000);
  progress.End();
  EXPECT_THAT(log, ElementsAre("show", "max 70000", "pos 32768", "repaint", "pos 70000", "repaint", "hide", "pos 0"));
}

TEST(ProgressToBar, FastBlocksMoveTheBarEveryTimeButRepaintTheWindowOncePerInterval) {
  std::vector<std::string> log;
  FakeBar bar(log);
  FakeWindow window(log);
  StepClock clock;
  ProgressToBar progress(bar, window, clock.Source());
  const auto almost = ProgressToBar::kRepaintInterval - std::chrono::milliseconds(1);
  progress.Begin(4);
  clock.now += almost;
  progress.Work(1);
  clock.now += std::chrono::milliseconds(1);
  progress.Work(2);  // an interval since the transfer began
  clock.now += almost;
  progress.Work(3);
  clock.now += std::chrono::milliseconds(1);
  progress.Work(4);  // an interval since the last repaint
  progress.End();
  // The next transfer counts from its own beginning, not from the last repaint.
  clock.now += almost;
  progress.Begin(10);
  clock.now += std::chrono::milliseconds(1);
  progress.Work(10);
  EXPECT_THAT(log, ElementsAre("show", "max 4", "pos 1", "pos 2", "repaint", "pos 3", "pos 4", "repaint", "hide",
                               "pos 0", "show", "max 10", "pos 10"));
}

}  // namespace
}  // namespace vel::net
