// Address parsing: anything either fails with a RequestFailure or gives the parts a request
// can be sent with.
#include <cstdint>
#include <string>
#include <string_view>

#include "finding.h"
#include "http/http_client.h"
#include "http/url.h"

using vel::fuzz::Finding;

// A RequestFailure is the only accepted way to reject text; any other exception escapes, and
// libFuzzer reports it as a crash with this input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vel::http::Url url;
  try {
    url = vel::http::ParseUrl(text);
  } catch (const vel::http::RequestFailure&) {
    return 0;
  }
  if (url.host.empty()) Finding("empty host", text);
  if (url.host.find_first_of("/?#\\") != std::string::npos) Finding("path in the host", text);
  if (url.port < 1 || url.port > 65535) Finding("port out of range", text);
  // The target goes straight into the request line, so it must be an absolute path.
  if (url.target.empty() || url.target.front() != '/') Finding("target without '/'", text);
  if (url.target.find_first_of("#\\") != std::string::npos) Finding("'#' or '\\' sent", text);
  const std::string host_port = vel::http::HostWithPort(url);
  if (host_port.rfind(url.host, 0) != 0) Finding("host:port lost the host", text);
  return 0;
}
