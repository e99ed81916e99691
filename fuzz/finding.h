#pragma once
// How a fuzz target reports a broken rule: the rule and the bytes concerned on stderr, then
// abort, which libFuzzer records as a crash with the input that led to it.
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vel::fuzz {

[[noreturn]] inline void Finding(const char* rule, std::string_view bytes = {}) {
  std::fprintf(stderr, "finding: %s: [", rule);
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", c);
    }
  }
  std::fprintf(stderr, "]\n");
  std::abort();
}

}  // namespace vel::fuzz
