// The progress bar adapter: what reaches the bar and when the window repaints.
#include "net/progress_to_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "http/http_client.h"
#include "platform/widgets.h"
#include "support/test_server.h"

namespace vel::net {
namespace {

using ::testing::ElementsAre;

class FakeBar : public ProgressBar {
 public:
  void SetVisible(bool v) override { log.push_back(v ? "show" : "hide"); }
  void SetRange(long long m) override { log.push_back("max " + std::to_string(m)); }
  void SetPosition(long long p) override { log.push_back("pos " + std::to_string(p)); }
  int Width() const override { return 95; }
  std::vector<std::string>& log;
  explicit FakeBar(std::vector<std::string>& l) : log(l) {}
};

// A bar that remembers the range and the position it was given, and can be resized.
class SizedBar : public ProgressBar {
 public:
  explicit SizedBar(int w) : width(w) {}
  void SetVisible(bool) override {}
  void SetRange(long long m) override { maximum = m; }
  void SetPosition(long long p) override {
    position = p;
    given.push_back(p);
  }
  int Width() const override { return width; }
  // What the operator sees: the filled pixels at the bar's current size.
  int Filled() const { return FilledWidth(position, maximum, width); }
  int width;
  long long maximum = 0, position = 0;
  std::vector<long long> given;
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

// The adapter between a sized bar and a window that logs its repaints, on a clock the test moves.
struct SizedRig {
  explicit SizedRig(int width) : bar(width) {}
  SizedBar bar;
  std::vector<std::string> log;
  FakeWindow window{log};
  StepClock clock;
  ProgressToBar progress{bar, window, clock.Source()};
};

TEST(FilledWidth, RoundsToTheNearestPixelAsTheControlDoes) {
  struct Row {
    long long position, maximum;
    int width, filled;
  };
  const Row rows[] = {
      {0, 1000, 95, 0},
      {5, 1000, 95, 0},
      {6, 1000, 95, 1},
      {999, 1000, 95, 95},
      {1000, 1000, 95, 95},
      {2000, 1000, 95, 95},
      {500, 1000, 95, 48},
      {-3, 1000, 95, 0},
      {10, 0, 95, 0},
      {10, 100, 0, 0},
      {1LL << 41, 1LL << 42, 95, 48},
      {(1LL << 42) - 1, 1LL << 42, 95, 95},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(FilledWidth(row.position, row.maximum, row.width), row.filled)
        << row.position << " of " << row.maximum << " on " << row.width;
  }
}

// Every block of a transfer, as the client reports them.
void Transfer(ProgressToBar& progress, long long total, long long block, const std::function<void(long long)>& after) {
  progress.Begin(total);
  for (long long count = block; count < total + block; count += block) {
    const long long reported = count < total ? count : total;
    progress.Work(reported);
    after(reported);
  }
}

TEST(ProgressToBar, TheBarGetsAPositionExactlyWhenItsPictureChanges) {
  struct Row {
    long long total, block;
    int width;
  };
  const Row rows[] = {{64LL << 20, 32768, 95}, {64LL << 20, 32768, 143}, {1000, 1, 95}, {70000, 32768, 95},
                      {100, 1, 300},           {3LL << 31, 32768, 95}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.total) + " by " + std::to_string(row.block) + " on " + std::to_string(row.width));
    SizedRig rig(row.width);
    SizedBar& bar = rig.bar;
    ProgressToBar& progress = rig.progress;
    int changes = 0;
    int last_filled = 0;
    Transfer(progress, row.total, row.block, [&](long long count) {
      const int wanted = FilledWidth(count, row.total, row.width);
      EXPECT_EQ(bar.Filled(), wanted) << "after " << count;  // the same picture as with every position
      if (wanted != last_filled) ++changes;
      last_filled = wanted;
    });
    // Each position given changed the picture, but the full bar's own one at the end.
    ASSERT_FALSE(bar.given.empty());
    EXPECT_EQ(bar.given.back(), row.total);
    int given_changes = 0;
    for (std::size_t i = 0; i < bar.given.size(); ++i) {
      const long long before = i == 0 ? 0 : bar.given[i - 1];
      const bool changed = FilledWidth(bar.given[i], row.total, row.width) != FilledWidth(before, row.total, row.width);
      given_changes += changed;
      if (!changed) {
        EXPECT_EQ(bar.given[i], row.total) << "position " << bar.given[i] << " changed nothing";
      }
    }
    EXPECT_EQ(given_changes, changes);
    EXPECT_LE(static_cast<long long>(bar.given.size()), row.width + 1LL);
  }
}

TEST(ProgressToBar, TheLastByteGivesTheFullPositionEvenWhenTheBarLooksFullBefore) {
  SizedRig rig(10);
  SizedBar& bar = rig.bar;
  ProgressToBar& progress = rig.progress;
  progress.Begin(1000);
  progress.Work(990);  // rounds to the full 10 pixels
  progress.Work(995);
  progress.Work(1000);
  EXPECT_THAT(bar.given, ElementsAre(990, 1000));
  progress.Work(1000);  // a repeated report of the end adds nothing
  EXPECT_THAT(bar.given, ElementsAre(990, 1000));
}

TEST(ProgressToBar, AResizedBarIsFollowedAtItsNewSize) {
  SizedRig rig(10);
  SizedBar& bar = rig.bar;
  ProgressToBar& progress = rig.progress;
  progress.Begin(1000);
  for (long long count = 1; count <= 500; ++count) progress.Work(count);
  EXPECT_EQ(bar.given.size(), 5u);  // 10 pixels: a position every 100 bytes or so
  bar.width = 200;                  // the bar grows: its last position is redrawn at the new size
  bar.given.clear();
  for (long long count = 501; count <= 1000; ++count) {
    progress.Work(count);
    EXPECT_EQ(bar.Filled(), FilledWidth(count, 1000, 200)) << count;
  }
  // The last position given (450) is 90 pixels at the new size, the next block 100: it is given at
  // once; then one position for each of the 100 pixels to the full bar, and the end's own.
  ASSERT_FALSE(bar.given.empty());
  EXPECT_EQ(bar.given.front(), 501);
  EXPECT_EQ(bar.given.size(), 102u);
  bar.width = 3;
  bar.given.clear();
  progress.Begin(1000);
  for (long long count = 1; count <= 1000; ++count) progress.Work(count);
  EXPECT_THAT(bar.given, ElementsAre(167, 500, 834, 1000));  // three pixels, then the end's own position
}

TEST(ProgressToBar, AMissingTotalLeavesTheBarAloneAndTheWindowStillRepaints) {
  SizedRig rig(95);
  SizedBar& bar = rig.bar;
  ProgressToBar& progress = rig.progress;
  progress.Begin(0);  // a body that runs until the server closes
  for (long long count = 1; count <= 5; ++count) {
    rig.clock.now += ProgressToBar::kRepaintInterval;
    progress.Work(count * 32768);
  }
  EXPECT_TRUE(bar.given.empty());
  EXPECT_EQ(rig.log.size(), 5u);  // the window kept being repainted through the transfer
}

TEST(ProgressToBar, PositionsWithinOnePixelStillRepaintTheWindowOncePerInterval) {
  SizedRig rig(95);
  SizedBar& bar = rig.bar;
  ProgressToBar& progress = rig.progress;
  progress.Begin(1000000);
  progress.Work(1);
  rig.clock.now += ProgressToBar::kRepaintInterval;
  progress.Work(2);
  EXPECT_TRUE(bar.given.empty());
  EXPECT_THAT(rig.log, ElementsAre("repaint"));
}

// A chunked body is one begin, work and end per chunk, but still one download: the window must be
// repainted through it as through a body with a Content-Length, however close the chunks come.
TEST(ProgressToBar, AChunkedDownloadRepaintsTheWindowAsOneTransfer) {
  constexpr int kChunks = 20;
  constexpr auto kStep = std::chrono::milliseconds(60);  // between any two of the adapter's looks at the clock
  testing::TestServer server([](testing::ServerConnection& c, int) {
    c.ReadRequest();
    std::string answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < kChunks; ++i) answer += "3e8\r\n" + std::string(1000, 'x') + "\r\n";
    c.Send(answer + "0\r\n\r\n");
    c.WaitForClose();
  });
  std::vector<std::string> log;
  FakeBar bar(log);
  std::vector<std::string> repaints;
  FakeWindow window(repaints);
  ProgressToBar::TimePoint now{};
  ProgressToBar progress(bar, window, [&] { return now += kStep; });
  http::HttpClient client;
  client.SetProgress(&progress);
  ASSERT_EQ(client.GetText(server.Url() + "/c").size(), 1000u * kChunks);
  ASSERT_EQ(std::count(log.begin(), log.end(), "show"), kChunks);  // the bar still follows each chunk
  EXPECT_GE(static_cast<int>(repaints.size()), kChunks * kStep / ProgressToBar::kRepaintInterval - 1);
}

}  // namespace
}  // namespace vel::net
