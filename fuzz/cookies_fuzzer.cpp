// Set-Cookie lines into the jar. Input: the host on the first line, the request target on the
// second, one Set-Cookie value on each further line. The header sent back must stay well
// formed, a cookie must come back for the request that set it and go when it expires, and
// every date the parser accepts must read back the same when written as an HTTP date.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"
#include "http/cookie_jar.h"

namespace {

using namespace std::chrono;
using vel::fuzz::Finding;
using vel::http::CookieJar;
using vel::http::ParseCookieDate;

// Splits on '\n' and keeps the last piece even when empty, so "a\nb\n" gives "a", "b", "" and
// empty input gives one empty line; `lines[0]` therefore always exists.
std::vector<std::string_view> Lines(std::string_view input) {
  std::vector<std::string_view> lines;
  while (true) {
    const auto end = input.find('\n');
    lines.push_back(input.substr(0, end));
    if (end == std::string_view::npos) return lines;
    input.remove_prefix(end + 1);
  }
}

void CheckHeader(std::string_view header) {
  if (header.empty()) return;
  // The view is built with length 3 so that the NUL is part of the set; a bare literal would end
  // at it.
  if (header.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    Finding("line break or NUL in the Cookie header", header);
  }
  if (header.find("; ;") != std::string_view::npos) Finding("empty pair", header);
  // `front` and `back` are valid here because empty headers returned above.
  if (header.front() == ' ' || header.front() == ';' || header.back() == ';' || header.back() == ' ') {
    Finding("dangling separator", header);
  }
  std::string_view rest = header;
  while (true) {
    const auto end = rest.find("; ");
    const std::string_view pair = rest.substr(0, end);
    // Position 0 means an empty name, as in "=2"; npos means no '=' at all.
    if (pair.find('=') == 0 || pair.find('=') == std::string_view::npos) {
      Finding("pair without a name", header);
    }
    if (end == std::string_view::npos) return;
    rest.remove_prefix(end + 2);
  }
}

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  // Searching again from `at + 1` counts overlapping matches: "aa" occurs twice in "aaa".
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

std::string ImfFixdate(sys_seconds time) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto day = floor<days>(time);
  const year_month_day date(day);
  const hh_mm_ss clock(time - day);
  char text[64];
  // `c_encoding` numbers Sunday as 0, which matches the order of `kDays`; the format follows the
  // IMF-fixdate form, e.g. "Fri, 15 Mar 2024 12:00:00 GMT".
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDays[weekday(day).c_encoding()],
                unsigned(date.day()), kMonths[unsigned(date.month()) - 1], int(date.year()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

// A cookie name that none of the input's own cookies can carry.
std::string UnusedName(std::string_view input) {
  for (int i = 0;; ++i) {
    std::string name = "probe" + std::to_string(i);
    // Terminates because the input is finite while the candidate names are all different.
    if (input.find(name) == std::string_view::npos) return name;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string_view> lines = Lines(input);
  const std::string_view host = lines[0];
  const std::string_view target = lines.size() > 1 ? lines[1] : "/";
  // A fixed clock keeps expiry decisions the same on every run of an input.
  const sys_seconds now = sys_days(2024y / March / 15) + 12h;
  CookieJar jar([now] { return system_clock::time_point(now); });

  for (std::size_t i = 2; i < lines.size(); ++i) {
    jar.Store(host, target, lines[i]);
    CheckHeader(jar.HeaderFor(host, target));
    // Whatever follows the first '=' is tried as a date; most lines do not parse as one and are
    // skipped.
    if (const auto at = lines[i].find('='); at != std::string_view::npos) {
      if (const auto date = ParseCookieDate(lines[i].substr(at + 1))) {
        const std::string written = ImfFixdate(*date);
        if (ParseCookieDate(written) != date) Finding("date does not read back", written);
      }
    }
  }
  CheckHeader(jar.HeaderFor(host, "/"));

  // Only targets that start with '/' get the round-trip probe.
  if (!target.empty() && target.front() == '/') {
    const std::string name = UnusedName(input);
    jar.Store(host, target, name + "=1");
    // Exactly one match is required: a missing cookie and a duplicated one are both findings.
    if (Count(jar.HeaderFor(host, target), name + "=1") != 1) {
      Finding("cookie not sent back to the request that set it", jar.HeaderFor(host, target));
    }
    // The 1970 date lies before the fixed `now`, so storing it must remove the probe; counting the
    // bare name catches any value still sent.
    jar.Store(host, target, name + "=2; Expires=Thu, 01 Jan 1970 00:00:00 GMT");
    if (Count(jar.HeaderFor(host, target), name) != 0) {
      Finding("expired cookie still sent", jar.HeaderFor(host, target));
    }
  }
  return 0;
}
