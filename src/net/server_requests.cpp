#include "net/server_requests.h"

#include <chrono>
#include <random>

#include "deploy_config.h"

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
  if (range <= 1) return 0;
  std::mt19937 generator(
      static_cast<std::mt19937::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count()));
  return std::uniform_int_distribution<int>(0, range - 1)(generator);
}

std::string CacheBuster(int range, const RandomDraw& draw) { return std::to_string(draw(range)); }

std::string GetText(HttpClient& client, const TextRequest& request) {
  return client.GetText(ServerUrl(request.host, request.path_and_query));
}

}  // namespace vel::net
