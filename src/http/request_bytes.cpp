#include "http/request_bytes.h"

#include "platform/text.h"

namespace vel::http {

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned triple = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      triple = (triple << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kAlphabet[(triple >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

std::string BuildRequest(const Url& url, const ProxySettings& proxy, std::string_view cookies) {
  const bool via_proxy = !proxy.host.empty();
  std::string out = "GET ";
  // Through a proxy the target is the absolute URI, its port always written.
  if (via_proxy) out += "http://" + url.host + ":" + std::to_string(url.port);
  out += url.target;
  out += " HTTP/1.1\r\n";
  out += "Host: " + HostWithPort(url) + "\r\n";
  out += "Accept: ";
  out += kAccept;
  out += "\r\nUser-Agent: ";
  out += kUserAgent;
  out += "\r\n";
  if (via_proxy && proxy.basic_auth) {
    // The credentials go out in code page 1251, as every other text the panel sends.
    out += "Proxy-Authorization: Basic " + Base64(Utf8ToCp1251(proxy.user + ":" + proxy.password)) + "\r\n";
  }
  if (!cookies.empty()) {
    out += "Cookie: ";
    out += cookies;
    out += "\r\n";
  }
  out += "\r\n";
  return out;
}

}  // namespace vel::http
