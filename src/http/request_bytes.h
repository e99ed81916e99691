#pragma once
// The request exactly as it goes on the wire, sent in one write.
#include <string>
#include <string_view>

#include "http/http_client.h"
#include "http/url.h"

namespace vel::http {

inline constexpr std::string_view kAccept = "text/html, */*";
inline constexpr std::string_view kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding, no line breaks).
std::string Base64(std::string_view bytes);

// `cookies` is the "name=value; ..." list for this host and path, empty for none.
std::string BuildRequest(const Url& url, const ProxySettings& proxy, std::string_view cookies);

}  // namespace vel::http
