// Download throughput under Wine of the panel's client into the real window's progress bar (the
// adapter the panel uses, repainting the window during the transfer) against the same client
// with its progress going nowhere. Server, client and window live in this one process.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "download_round.h"
#include "loopback_server.h"
#include "main/layout.h"
#include "net/progress_to_bar.h"
#include "platform/widgets.h"
#include "platform/win32/form_window.h"
#include "platform/win32/message_pump.h"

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
  void Begin(std::int64_t total) override {
    ++fetches;
    next_.Begin(total);
  }
  void Work(std::int64_t count) override {
    ++works;
    next_.Work(count);
  }
  void End() override { next_.End(); }
  long long works = 0;
  long long fetches = 0;

 private:
  vel::http::ProgressSink& next_;
};

// The real bar, with the time its calls take counted: what giving it positions costs.
class TimedBar : public vel::ProgressBar {
 public:
  explicit TimedBar(vel::ProgressBar& bar) : bar_(bar) {}
  void SetVisible(bool visible) override {
    Timed([&] { bar_.SetVisible(visible); });
  }
  void SetRange(long long maximum) override {
    Timed([&] { bar_.SetRange(maximum); });
  }
  void SetPosition(long long position) override {
    ++positions;
    const double before = seconds;
    Timed([&] { bar_.SetPosition(position); });
    position_seconds += seconds - before;
  }
  int Width() const override {
    int width = 0;
    Timed([&] { width = bar_.Width(); });
    return width;
  }
  long long positions = 0;
  mutable double seconds = 0;  // every call
  double position_seconds = 0;

 private:
  template <typename Call>
  void Timed(Call call) const {
    const auto start = std::chrono::steady_clock::now();
    call();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  vel::ProgressBar& bar_;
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
  // Timed where it happens, amid the transfer, whose bytes have pushed the painting code out of
  // the caches: a repaint there costs more than one of many in a row.
  void Repaint() override {
    ++repaints;
    const auto start = std::chrono::steady_clock::now();
    window_.Repaint();
    repaint_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  long long repaints = 0;
  double repaint_seconds = 0;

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

double Round(const std::string& url, vel::http::ProgressSink& sink, vel::CommandWait* wait = nullptr) {
  const double rate = DownloadRound(url, sink, kBodySize, kRoundSeconds, wait);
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
    TimedBar timed_bar(window.Progress());
    vel::net::ProgressToBar to_bar(timed_bar, counted);
    CountingSink bar(to_bar);
    NoProgress none;
    Series with_bar, without;
    Alternate(
        rounds,
        [&](int round) {
          // As in the panel: the window's messages are delivered during the download.
          with_bar.values.push_back(Round(server.Url(), bar, &vel::win32::MessagePump::OfWindowThread()));
          std::fprintf(stderr, "round %d: into the bar %.0f MiB/s\n", round + 1, with_bar.values.back());
        },
        [&](int round) {
          without.values.push_back(Round(server.Url(), none));
          std::fprintf(stderr, "round %d: no progress %.0f MiB/s\n", round + 1, without.values.back());
        });
    const double ratio = with_bar.Median() / without.Median();
    // The floor: the client without progress plus what the operator must see, as long as it
    // took amid the transfers: the bar painted at every pixel it gains (the control paints at
    // once when given a position) and the window's repaints (one per 200 ms of transfer).
    const double mib = static_cast<double>(kBodySize) / (1 << 20);
    const double fetches = static_cast<double>(bar.fetches);
    const double must_seconds = timed_bar.position_seconds + counted.repaint_seconds;
    const double floor = mib / (mib / without.Median() + must_seconds / fetches);
    char note[640];
    std::snprintf(note, sizeof note,
                  "%lld blocks to the bar, %lld positions given it (%.1f per fetch, %.2f ms each as the bar paints), "
                  "its width asked at every block (%.1f ms per fetch), %lld window repaints (%.1f per fetch, %.1f ms "
                  "each amid the transfer); floor (no progress plus those positions and repaints): %.1f MiB/s, the "
                  "bar %.2f of the floor",
                  bar.works, timed_bar.positions, static_cast<double>(timed_bar.positions) / fetches,
                  timed_bar.position_seconds * 1000 / static_cast<double>(timed_bar.positions),
                  (timed_bar.seconds - timed_bar.position_seconds) * 1000 / fetches, counted.repaints,
                  static_cast<double>(counted.repaints) / fetches,
                  counted.repaint_seconds * 1000 / static_cast<double>(counted.repaints), floor,
                  with_bar.Median() / floor);
    PrintResult("download into the window (Wine)", "MiB/s", with_bar, "same client, no progress", without, ratio,
                ">= 0.9", ratio >= kTarget, note);
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "window download: %s\n", failure.what());
    return 1;
  }
}
