/*
 * Store turns one Set-Cookie value into a cookie that defaults to the request's host and
 * directory, applies its Path, Domain, Max-Age and Expires attributes, then replaces, adds or
 * deletes the stored entry with the same name, domain and path. HeaderFor picks the stored cookies
 * whose domain and path fit a request and joins them, longest path first. ParseCookieDate splits a
 * date at delimiters and gives each token to the first open field it fits. The jar's state is the
 * cookie vector plus the clock that judges Expires; no expiry time is kept, so a stored cookie
 * stays until a later Store deletes it.
 */
#include "http/cookie_jar.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vel::http {
namespace {

namespace chr = std::chrono;

// Only spaces and tabs are trimmed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view PathOf(std::string_view target) { return target.substr(0, target.find('?')); }

// The directory of the request path, the default cookie path.
std::string DefaultPath(std::string_view target) {
  const std::string_view path = PathOf(target);
  const auto slash = path.rfind('/');
  // "/a/b/c?x" gives "/a/b"; "/a" (slash at 0), "" and "a/b" all give "/".
  if (path.empty() || path.front() != '/' || slash == 0 || slash == std::string_view::npos) {
    return "/";
  }
  return std::string(path.substr(0, slash));
}

bool PathMatches(std::string_view request_path, std::string_view cookie_path) {
  // Cookie "/docs" matches "/docs" and "/docs/x" but not "/docsearch". Store only keeps paths that
  // start with '/', so back() never meets an empty path.
  if (request_path.substr(0, cookie_path.size()) != cookie_path) return false;
  return request_path.size() == cookie_path.size() || cookie_path.back() == '/' ||
         request_path[cookie_path.size()] == '/';
}

// Comparison is case-sensitive, so callers pass lower case. "a.example.com" falls under domain
// "example.com", but "badexample.com" does not, because the byte before the suffix must be '.'.
bool DomainMatches(const std::string& host, const std::string& domain, bool host_only) {
  if (host == domain) return true;
  return !host_only && host.size() > domain.size() &&
         host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// What separates the tokens of a cookie date: everything but letters, digits, ":" and bytes
// outside printable ASCII.
bool IsDateDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `min` to `max` digits at the front of `token`, not followed by a further digit.
std::optional<int> TakeDigits(std::string_view& token, std::size_t min, std::size_t max) {
  std::size_t n = 0;
  int value = 0;
  while (n < token.size() && n < max && IsDigit(token[n])) value = value * 10 + (token[n++] - '0');
  // A run longer than `max` fails rather than being split: "123" with max 2 reads "12", sees '3'
  // and gives nullopt. Trailing non-digits are allowed: "06th" gives 6. With max at most 4, the
  // value cannot overflow.
  if (n < min || (n < token.size() && IsDigit(token[n]))) return std::nullopt;
  token.remove_prefix(n);
  return value;
}

// The token is taken by value, so only its leading digits count and the rest is ignored.
std::optional<int> NumberToken(std::string_view token, std::size_t min, std::size_t max) {
  return TakeDigits(token, min, max);
}

bool TakeColon(std::string_view& token) {
  if (token.empty() || token.front() != ':') return false;
  token.remove_prefix(1);
  return true;
}

struct TimeOfDay {
  int hours, minutes, seconds;
};

// "8:49:37" gives 8, 49, 37; "08:49" fails at the missing second colon; text after the seconds is
// ignored. Ranges are checked by the caller.
std::optional<TimeOfDay> TimeToken(std::string_view token) {
  const auto h = TakeDigits(token, 1, 2);
  if (!h || !TakeColon(token)) return std::nullopt;
  const auto m = TakeDigits(token, 1, 2);
  if (!m || !TakeColon(token)) return std::nullopt;
  const auto s = TakeDigits(token, 1, 2);
  if (!s) return std::nullopt;
  return TimeOfDay{*h, *m, *s};
}

std::optional<unsigned> MonthToken(std::string_view token) {
  static constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  // Only the first three letters count, case-insensitively: "Nov", "november" and "NOVx" all give
  // 11.
  if (token.size() < 3) return std::nullopt;
  const std::string prefix = Lower(token.substr(0, 3));
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (prefix == kMonths[i]) return static_cast<unsigned>(i + 1);
  }
  return std::nullopt;
}

// Max-Age is "-" or a digit, then digits; anything else leaves the attribute unheeded.
// True when it asks for 0 seconds or less.
std::optional<bool> MaxAgeExpires(std::string_view value) {
  const bool negative = !value.empty() && value.front() == '-';
  const std::string_view digits = value.substr(negative ? 1 : 0);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  // "-5" and "000" give true and "30" gives false, while "", "-", "+5" and "5s" give nullopt. Only
  // zeros are tested, so a huge value never overflows.
  return negative || digits.find_first_not_of('0') == std::string_view::npos;
}

// Control characters other than tab would reach the Cookie header line: such a line is
// dropped as a whole.
bool HasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != '\t') || u == 0x7F;
  });
}

}  // namespace

std::optional<chr::sys_seconds> ParseCookieDate(std::string_view text) {
  std::optional<TimeOfDay> time;
  std::optional<int> day, year;
  std::optional<unsigned> month;
  while (!text.empty()) {
    const auto begin = std::find_if_not(text.begin(), text.end(),
                                        [](char c) { return IsDateDelimiter(static_cast<unsigned char>(c)); });
    const auto end =
        std::find_if(begin, text.end(), [](char c) { return IsDateDelimiter(static_cast<unsigned char>(c)); });
    std::string_view token(text.data() + (begin - text.begin()), end - begin);
    // After this, text starts at a delimiter or is empty; an empty token means only delimiters
    // were left.
    text.remove_prefix(end - text.begin());
    if (token.empty()) continue;
    // Each token fills the first of time, day, month and year that it fits and is still open.
    if (!time && (time = TimeToken(token))) continue;
    if (!day && (day = NumberToken(token, 1, 2))) continue;
    if (!month && (month = MonthToken(token))) continue;
    if (!year) year = NumberToken(token, 2, 4);
  }
  if (!time || !day || !month || !year) return std::nullopt;
  int full_year = *year;
  // 70-99 become 1970-1999 and 0-69 become 2000-2069; a three-digit year such as 100 stays as it
  // is and fails the 1601 check.
  if (full_year >= 70 && full_year <= 99) full_year += 1900;
  if (full_year <= 69) full_year += 2000;
  if (full_year < 1601 || time->hours > 23 || time->minutes > 59 || time->seconds > 59) {
    return std::nullopt;
  }
  const chr::year_month_day date{chr::year(full_year), chr::month(*month), chr::day(static_cast<unsigned>(*day))};
  // Day and month ranges, leap years included, are left to ok(): "31 Feb" and day 0 are rejected
  // here.
  if (!date.ok()) return std::nullopt;
  return chr::sys_days(date) + chr::hours(time->hours) + chr::minutes(time->minutes) + chr::seconds(time->seconds);
}

void CookieJar::Store(std::string_view host, std::string_view target, std::string_view set_cookie) {
  if (HasControlCharacter(set_cookie)) return;
  std::string_view rest = set_cookie;
  const auto first_end = rest.find(';');
  const std::string_view pair = rest.substr(0, first_end);
  const auto eq = pair.find('=');
  // The first segment must hold '=': "a=" stores an empty value, "=x" is dropped because its name
  // is empty.
  if (eq == std::string_view::npos) return;
  Cookie cookie;
  cookie.name = std::string(Trim(pair.substr(0, eq)));
  cookie.value = std::string(Trim(pair.substr(eq + 1)));
  if (cookie.name.empty()) return;
  // Without a Domain attribute the cookie belongs to exactly this host, in lower case, with
  // host_only left true.
  cookie.domain = Lower(host);
  cookie.path = DefaultPath(target);
  std::optional<bool> max_age_expires;
  std::optional<chr::sys_seconds> expires;
  rest = first_end == std::string_view::npos ? std::string_view() : rest.substr(first_end + 1);
  while (!rest.empty()) {
    const auto end = rest.find(';');
    const std::string_view attribute = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto aeq = attribute.find('=');
    const std::string name = Lower(Trim(attribute.substr(0, aeq)));
    // Attributes without '=' ("Secure", "HttpOnly") get an empty value and, like unknown names,
    // match no branch.
    const std::string_view value = aeq == std::string_view::npos ? std::string_view() : Trim(attribute.substr(aeq + 1));
    // A Path that does not start with '/' is ignored, and the default directory stays.
    if (name == "path" && !value.empty() && value.front() == '/') {
      cookie.path = std::string(value);
    } else if (name == "domain" && !value.empty()) {
      std::string domain = Lower(value.front() == '.' ? value.substr(1) : value);
      // A server may only set cookies for itself or a domain above it.
      if (!DomainMatches(cookie.domain, domain, false)) return;
      cookie.domain = std::move(domain);
      cookie.host_only = false;
    } else if (name == "max-age") {
      // A later valid Max-Age overrides an earlier one; an invalid one leaves the earlier verdict.
      // Expires behaves the same way.
      if (const auto verdict = MaxAgeExpires(value)) max_age_expires = verdict;
    } else if (name == "expires") {
      if (const auto date = ParseCookieDate(value)) expires = date;
    }
  }
  // Max-Age, when given, decides alone. Compared in seconds: the clock's own unit cannot
  // hold the far dates some servers send.
  const bool expired = max_age_expires ? *max_age_expires : expires && *expires <= chr::floor<chr::seconds>(now_());
  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  // An expired cookie with no stored match changes nothing; a replaced one keeps its place in the
  // vector.
  if (expired) {
    if (same != cookies_.end()) cookies_.erase(same);
  } else if (same != cookies_.end()) {
    *same = std::move(cookie);
  } else {
    cookies_.push_back(std::move(cookie));
  }
}

std::string CookieJar::HeaderFor(std::string_view host, std::string_view target) const {
  // Stored domains are lower case, so the host is lowered to match; the query is cut from the
  // path.
  const std::string lower_host = Lower(host);
  const std::string_view path = PathOf(target);
  std::vector<const Cookie*> matching;
  for (const Cookie& c : cookies_) {
    if (DomainMatches(lower_host, c.domain, c.host_only) && PathMatches(path, c.path)) {
      matching.push_back(&c);
    }
  }
  // The sort is stable, so cookies with paths of equal length keep their order of first storing.
  std::stable_sort(matching.begin(), matching.end(),
                   [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
  std::string out;
  for (const Cookie* c : matching) {
    if (!out.empty()) out += "; ";
    out += c->name + "=" + c->value;
  }
  return out;
}

}  // namespace vel::http
