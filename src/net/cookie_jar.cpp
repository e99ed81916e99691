/*
 * Parses each Set-Cookie value into a record of name, value, domain, path and a host-only flag,
 * kept in a vector for the run. Storing replaces a record with the same name, domain and path, and
 * a Max-Age of zero or below removes it; only the Path, Domain and Max-Age attributes are read.
 * HeaderFor picks the records whose domain and path fit the request and joins them, longest path
 * first.
 */
#include "net/cookie_jar.h"

#include <algorithm>
#include <cctype>

namespace vel::net {
namespace {

// Strips spaces and tabs only.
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

// Drops the query: "/a/b?x=1" gives "/a/b".
std::string_view PathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

// The directory of the request path, the default cookie path.
std::string DefaultPath(std::string_view target) {
  const std::string_view path = PathOf(target);
  const auto slash = path.rfind('/');
  // "/a/b/c?x" gives "/a/b"; "/a", "", or a path without a leading slash give "/".
  if (path.empty() || path.front() != '/' || slash == 0 || slash == std::string_view::npos) {
    return "/";
  }
  return std::string(path.substr(0, slash));
}

bool PathMatches(std::string_view request_path, std::string_view cookie_path) {
  // Prefix match on whole segments: cookie path "/api" fits "/api" and "/api/x" but not "/apix".
  // Stored paths always start with '/', so back() never sees an empty string.
  if (request_path.substr(0, cookie_path.size()) != cookie_path) return false;
  return request_path.size() == cookie_path.size() || cookie_path.back() == '/' ||
         request_path[cookie_path.size()] == '/';
}

bool DomainMatches(const std::string& host, const std::string& domain, bool host_only) {
  if (host == domain) return true;
  return !host_only && host.size() > domain.size() &&
         host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

void CookieJar::Store(std::string_view host, std::string_view target,
                      std::string_view set_cookie) {
  std::string_view rest = set_cookie;
  // Only the text before the first ';' is the name=value pair; the rest are attributes.
  const auto first_end = rest.find(';');
  const std::string_view pair = rest.substr(0, first_end);
  const auto eq = pair.find('=');
  // A value without '=' or with an empty name stores nothing.
  if (eq == std::string_view::npos) return;
  Cookie cookie;
  cookie.name = std::string(Trim(pair.substr(0, eq)));
  cookie.value = std::string(Trim(pair.substr(eq + 1)));
  if (cookie.name.empty()) return;
  // Defaults: host-only for the requesting host, path from the request's directory.
  cookie.domain = Lower(host);
  cookie.path = DefaultPath(target);
  bool expired = false;
  rest = first_end == std::string_view::npos ? std::string_view() : rest.substr(first_end + 1);
  while (!rest.empty()) {
    const auto end = rest.find(';');
    const std::string_view attribute = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto aeq = attribute.find('=');
    const std::string name = Lower(Trim(attribute.substr(0, aeq)));
    const std::string_view value =
        aeq == std::string_view::npos ? std::string_view() : Trim(attribute.substr(aeq + 1));
    // A Path not starting with '/' is skipped and the default path stays.
    if (name == "path" && !value.empty() && value.front() == '/') {
      cookie.path = std::string(value);
    } else if (name == "domain" && !value.empty()) {
      // A leading dot is dropped, so ".example.com" and "example.com" are stored alike.
      std::string domain = Lower(value.front() == '.' ? value.substr(1) : value);
      // A server may only set cookies for itself or a domain above it.
      if (!DomainMatches(cookie.domain, domain, false)) return;
      cookie.domain = std::move(domain);
      cookie.host_only = false;
    } else if (name == "max-age" && !value.empty() && (value.front() == '-' || value == "0")) {
      expired = true;
    }
  }
  // Name, domain and path together identify a cookie, so one name may live under several paths.
  auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  if (expired) {
    // An expiring cookie is never added, only removes a stored match.
    if (same != cookies_.end()) cookies_.erase(same);
  } else if (same != cookies_.end()) {
    *same = std::move(cookie);
  } else {
    cookies_.push_back(std::move(cookie));
  }
}

std::string CookieJar::HeaderFor(std::string_view host, std::string_view target) const {
  // Stored domains are lower case, so the host is lowered to compare.
  const std::string lower_host = Lower(host);
  const std::string_view path = PathOf(target);
  std::vector<const Cookie*> matching;
  for (const Cookie& c : cookies_) {
    if (DomainMatches(lower_host, c.domain, c.host_only) && PathMatches(path, c.path)) {
      matching.push_back(&c);
    }
  }
  // The stable sort keeps store order among cookies of equal path length.
  std::stable_sort(matching.begin(), matching.end(), [](const Cookie* a, const Cookie* b) {
    return a->path.size() > b->path.size();
  });
  std::string out;
  for (const Cookie* c : matching) {
    if (!out.empty()) out += "; ";
    out += c->name + "=" + c->value;
  }
  return out;
}

}  // namespace vel::net
