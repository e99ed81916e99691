// Download throughput under Wine of the panel's client into the real window's progress bar (the
// adapter the panel uses, repainting the window during the transfer) against the same client
// with its progress going nowhere. Server, client and window live in this one process.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "download_round.h"
#include "loopback_server.h"
#include "main/layout.h"
#include "net/progress_to_bar.h"
#include "platform/widgets.h"
#include "platform/win32/form_window.h"

namespace {

using namespace vel::bench;

// 2048 blocks of 32 KiB per fetch, long enough for several repaints; a round repeats fetches
// for at least a second.
constexpr std::size_t kBodySize = 64u * 1024 * 1024;
constexpr double kRoundSeconds = 1.0;
constexpr double kTarget = 0.9;

// Counts the blocks on their way to the bar, to say how many repaints a fetch may ask for.
class CountingSink : public vel::http::ProgressSink {
 public:
  explicit CountingSink(vel::http::ProgressSink& next) : next_(next) {}
  void Begin(std::int64_t total) override { next_.Begin(total); }
  void Work(std::int64_t count) override {
    ++works;
    next_.Work(count);
  }
  void End() override { next_.End(); }
  long long works = 0;

 private:
  vel::http::ProgressSink& next_;
};

// The real window, with its repaints counted.
class CountingWindow : public vel::MainWindow {
 public:
  explicit CountingWindow(vel::MainWindow& window) : window_(window) {}
  std::string Caption() const override { return window_.Caption(); }
  void SetCaption(std::string_view caption) override { window_.SetCaption(caption); }
  void Show() override { window_.Show(); }
  void Hide() override { window_.Hide(); }
  void StayOnTop() override { window_.StayOnTop(); }
  vel::Rect Bounds() const override { return window_.Bounds(); }
  void MoveTo(int left, int top) override { window_.MoveTo(left, top); }
  vel::Rect WorkArea() const override { return window_.WorkArea(); }
  void Close() override { window_.Close(); }
  void Repaint() override {
    ++repaints;
    window_.Repaint();
  }
  long long repaints = 0;

 private:
  vel::MainWindow& window_;
};

void DeliverPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

double Round(const std::string& url, vel::http::ProgressSink& sink) {
  const double rate = DownloadRound(url, sink, kBodySize, kRoundSeconds);
  DeliverPending();  // what the message loop would have done between two downloads
  return rate / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  try {
    LoopbackServer server(kBodySize);
    vel::win32::FormWindow window(vel::MainFormLayout());
    window.ShowFirstTime();
    DeliverPending();
    if (!IsWindowVisible(window.Handle())) {
      std::fprintf(stderr, "the window is not visible\n");
      return 1;
    }
    CountingWindow counted(window.Window());
    vel::net::ProgressToBar to_bar(window.Progress(), counted);
    CountingSink bar(to_bar);
    NoProgress none;
    Series with_bar, without;
    Alternate(
        rounds,
        [&](int round) {
          with_bar.values.push_back(Round(server.Url(), bar));
          std::fprintf(stderr, "round %d: into the bar %.0f MiB/s\n", round + 1, with_bar.values.back());
        },
        [&](int round) {
          without.values.push_back(Round(server.Url(), none));
          std::fprintf(stderr, "round %d: no progress %.0f MiB/s\n", round + 1, without.values.back());
        });
    const double ratio = with_bar.Median() / without.Median();
    char note[128];
    std::snprintf(note, sizeof note, "%lld blocks to the bar, %lld window repaints", bar.works, counted.repaints);
    PrintResult("download into the window (Wine)", "MiB/s", with_bar, "same client, no progress", without, ratio,
                ">= 0.9", ratio >= kTarget, note);
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "window download: %s\n", failure.what());
    return 1;
  }
}
