// Download throughput of the panel's client against curl on the same loopback server. Each
// round fetches for at least a second (one fetch of 64 MiB takes only tens of milliseconds,
// too short to be stable on a shared machine); client and curl rounds alternate.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "download_round.h"
#include "loopback_server.h"

namespace {

using namespace vel::bench;

constexpr std::size_t kBodySize = 64u * 1024 * 1024;
constexpr double kRoundSeconds = 1.0;
constexpr double kTarget = 0.95;

// Bytes per second, one client (and its kept-alive connection) for the whole round.
double ClientRound(const std::string& url) {
  NoProgress progress;
  return DownloadRound(url, progress, kBodySize, kRoundSeconds);
}

// Bytes per second by curl's own transfer time (its start-up as a process is not counted,
// as the client's construction is not).
double CurlRound(const std::string& url) {
  double bytes = 0, seconds = 0;
  while (seconds < kRoundSeconds) {
    const std::string command = "curl -s -o /dev/null -w '%{size_download} %{time_total}' '" + url + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    double size = 0, time = 0;
    if (!pipe || std::fscanf(pipe.get(), "%lf %lf", &size, &time) != 2 || time <= 0 ||
        size != static_cast<double>(kBodySize)) {
      std::fprintf(stderr, "curl failed\n");
      std::exit(1);
    }
    bytes += size;
    seconds += time;
  }
  return bytes / seconds;
}

// Bytes per second of fresh memory made ready to hold a body: a buffer of the body's size, as
// the client's, with every page touched once. The kernel hands out such pages zeroed at their
// first touch; a download kept in memory pays that, curl writing to /dev/null does not.
double FreshMemoryRound() {
  return RatePerSecond(kRoundSeconds, [] {
    vel::http::ByteBuffer buffer(kBodySize);
    volatile char* bytes = buffer.data();
    for (std::size_t at = 0; at < kBodySize; at += 4096) bytes[at] = 1;
    return static_cast<double>(kBodySize);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  LoopbackServer server(kBodySize);
  Series client, curl, fresh;
  Alternate(
      rounds,
      [&](int round) {
        client.values.push_back(ClientRound(server.Url()) / (1 << 20));
        std::fprintf(stderr, "round %d: client %.0f MiB/s\n", round + 1, client.values.back());
      },
      [&](int round) {
        curl.values.push_back(CurlRound(server.Url()) / (1 << 20));
        fresh.values.push_back(FreshMemoryRound() / (1 << 20));
        std::fprintf(stderr, "round %d: curl %.0f MiB/s, fresh memory %.0f MiB/s\n", round + 1, curl.values.back(),
                     fresh.values.back());
      });
  const double ratio = client.Median() / curl.Median();
  // The floor: curl's time for a body plus the time its fresh memory takes, per byte.
  const double floor = 1.0 / (1.0 / curl.Median() + 1.0 / fresh.Median());
  char note[256];
  std::snprintf(note, sizeof note,
                "floor (curl's time plus faulting in the body's fresh memory, %.0f MiB/s, measured alongside): "
                "%.0f MiB/s; the client %.2f of the floor",
                fresh.Median(), floor, client.Median() / floor);
  PrintResult("download (native)", "MiB/s", client, "curl", curl, ratio, ">= 0.95", ratio >= kTarget, note);
  return 0;
}
