#pragma once
// The program's random numbers: a generator seeded from the clock right before each draw, as
// the access probe and the cache-busters want it.
#include <chrono>
#include <cstdint>
#include <random>

namespace vel {

// A number in [0, range); 0 for a range of 0 or 1.
inline std::uint32_t DrawClockSeeded(std::uint32_t range) {
  if (range <= 1) return 0;
  std::mt19937 generator(
      static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
  return std::uniform_int_distribution<std::uint32_t>(0, range - 1)(generator);
}

}  // namespace vel
