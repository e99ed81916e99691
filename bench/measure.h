#pragma once
// What every benchmark program shares: rounds of the measured side and its reference taken in
// turn (the machine is shared, so neither side gets all the quiet moments), the summary of a
// series, and the one line per figure that bench/table.py turns into the table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vel::bench {

using Clock = std::chrono::steady_clock;

struct Series {
  std::vector<double> values;

  double Median() const {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    if (n == 0) return 0;
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  double Min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
  double Max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Round i runs `first` before `second` when i is even and after it when i is odd.
inline void Alternate(int rounds, const std::function<void(int)>& first, const std::function<void(int)>& second) {
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      first(round);
      second(round);
    } else {
      second(round);
      first(round);
    }
  }
}

// Runs `once` (which answers the units it moved, bytes or ticks) until at least `min_seconds`
// have passed; answers units per second over the whole round.
inline double RatePerSecond(double min_seconds, const std::function<double()>& once) {
  const auto start = Clock::now();
  double units = 0, seconds = 0;
  do {
    units += once();
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < min_seconds);
  return units / seconds;
}

// One figure for the table: tab-separated after "RESULT", read by bench/table.py.
inline void PrintResult(const std::string& figure, const std::string& unit, const Series& measured,
                        const std::string& reference, const Series& ref, double ratio, const std::string& target,
                        bool met, const std::string& note = "") {
  std::printf("RESULT\t%s\t%s\t%.6g\t%.6g\t%.6g\t%s\t%.6g\t%.6g\t%.6g\t%.4f\t%s\t%s\t%s\n", figure.c_str(),
              unit.c_str(), measured.Median(), measured.Min(), measured.Max(), reference.c_str(), ref.Median(),
              ref.Min(), ref.Max(), ratio, target.c_str(), met ? "yes" : "NO", note.c_str());
  std::fflush(stdout);
}

}  // namespace vel::bench
