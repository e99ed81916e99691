/*
 * Turns the panel's request descriptions into URLs on the deployment's hosts and draws
 * cache-buster numbers. GetText builds the URL from a TextRequest and returns the client's answer.
 */
#include "net/server_requests.h"

#include <cstdint>

#include "deploy_config.h"
#include "platform/random.h"

namespace vel::net {

std::string HostName(ServerHost host) {
  switch (host) {
    case ServerHost::kEndpoint:
      return deploy::kEndpointHost;
    case ServerHost::kFile:
      return deploy::kFileHost;
    case ServerHost::kPortal:
      return deploy::kPortalHost;
  }
  return {};
}

std::string ServerUrl(ServerHost host, std::string_view path_and_query) {
  return "http://" + HostName(host) + std::string(path_and_query);
}

int ClockSeededDraw(int range) {
  // A range of 0 or 1, or a negative one, draws nothing and yields 0; any other range draws in [0,
  // range).
  return range <= 1 ? 0 : static_cast<int>(DrawClockSeeded(static_cast<std::uint32_t>(range)));
}

std::string CacheBuster(int range, const RandomDraw& draw) { return std::to_string(draw(range)); }

std::string GetText(http::HttpClient& client, const TextRequest& request) {
  return client.GetText(ServerUrl(request.host, request.path_and_query));
}

}  // namespace vel::net
