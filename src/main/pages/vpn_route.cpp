/*
 * Sets up and removes the static route to the VPN network with the system's route program, run
 * hidden under a time limit. IsDottedIpv4 checks the coordinator address before it reaches a
 * command line. A successful add saves the address under settings::value::kVipnetAddress, and a
 * removal clears that value. A failed command becomes a Failure carrying the command's own console
 * output, and a failed delete is checked against the route table before it is reported.
 */
#include "main/pages/vpn_route.h"

#include <algorithm>

#include "net/server_requests.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "settings/value_names.h"

namespace vel {
namespace {

// A missing exit code counts as a failure, just as a nonzero one does.
bool Succeeded(const CommandOutcome& outcome) { return outcome.exit_code && *outcome.exit_code == 0; }

std::string WithoutTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The command's own report (the console's code page 866), or why there is none.
[[noreturn]] void FailWithReport(std::string_view head, const CommandOutcome& outcome) {
  std::string report = WithoutTrailingSpace(Cp866ToUtf8(outcome.output));
  if (!outcome.failure.empty()) {
    // A launch failure's text goes first, followed by the console output when there is any.
    report = report.empty() ? outcome.failure : outcome.failure + "\r\n" + report;
  } else if (report.empty()) {
    // Only when both texts are empty does the exit code fill the report, and a missing code shows
    // as 0.
    report = "Код завершения route: " + std::to_string(outcome.exit_code.value_or(0));
  }
  throw Failure(std::string(head) + "\r\n" + report);
}

bool RouteStillThere(RouteTable& routes) {
  const auto table = routes.Routes();
  if (!table) return true;  // not known to be gone: report the failure
  return FindVpnRoute(*table).has_value();
}

}  // namespace

std::string RouteSetMessage(const HostNames& host_name) {
  const auto without_port = [&](net::ServerHost host) {
    const std::string name = host_name(host);
    // As with the portal caption, everything from the first colon onward is dropped.
    return name.substr(0, name.find(':'));
  };
  const std::string address(kVpnHostsAddress);
  return std::string(kRouteSet) +
         "\r\n\r\nПропишите в файле c:\\windows\\system32\\drivers\\etc\\hosts следующие строчки\r\n\r\n" + address +
         " " + without_port(net::ServerHost::kPortal) + "\r\n" + address + " " + without_port(net::ServerHost::kFile);
}

std::optional<Ipv4Route> FindVpnRoute(const std::vector<Ipv4Route>& routes) {
  const auto found = std::find_if(routes.begin(), routes.end(), [](const Ipv4Route& route) {
    return route.destination == kVpnNetworkNumber && route.mask == kVpnMaskNumber;
  });
  if (found == routes.end()) return std::nullopt;
  return *found;
}

bool IsDottedIpv4(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    // find returns npos when no dot is left; clamping it to the size lets the last part run to the
    // end.
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    // Empty parts reject "1..2.3" and a trailing dot; more than three digits rejects "0001", and a
    // leading zero rejects "010".
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part.front() == '0')) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    // "1.2.3.4.5" fails on its fifth part, and "1.2.3" fails at the end because only three parts
    // were counted.
    if (value > 255 || ++parts > 4) return false;
    if (end == text.size()) return parts == 4;
    start = end + 1;
  }
}

std::string RouteDeleteCommand(std::string_view route) {
  return std::string(route) + " delete " + std::string(kVpnNetwork);
}

std::string RouteAddCommand(std::string_view route, std::string_view coordinator) {
  return std::string(route) + " add " + std::string(kVpnNetwork) + " mask " + std::string(kVpnNetworkMask) + " " +
         std::string(coordinator) + " " + std::string(kPersistentRoute);
}

// One after the other: an "add" started while the "delete" still runs can lose its new route.
std::string SetUpVpnRoute(Launcher& launcher, SettingsKey& settings, std::string_view coordinator,
                          std::chrono::milliseconds time_limit) {
  if (coordinator.empty()) return std::string(kNoCoordinator);
  if (!IsDottedIpv4(coordinator)) return std::string(kBadCoordinator);
  const std::string route = launcher.SystemProgram(kRouteProgram);
  launcher.RunHidden(RouteDeleteCommand(route), time_limit);  // no route to delete is no reason to stop
  const CommandOutcome added = launcher.RunHidden(RouteAddCommand(route, coordinator), time_limit);
  if (!Succeeded(added)) FailWithReport(kRouteNotSet, added);
  settings.Write(settings::value::kVipnetAddress, coordinator);
  // The default HostNames is net::HostName, so the message names the deployed hosts.
  return RouteSetMessage();
}

std::string RemoveVpnRoute(Launcher& launcher, RouteTable& routes, SettingsKey& settings,
                           std::chrono::milliseconds time_limit) {
  const CommandOutcome deleted =
      launcher.RunHidden(RouteDeleteCommand(launcher.SystemProgram(kRouteProgram)), time_limit);
  // A failed delete is passed over only when the route table can be read and no longer lists the
  // route.
  if (!Succeeded(deleted) && RouteStillThere(routes)) FailWithReport(kRouteNotRemoved, deleted);
  settings.Write(settings::value::kVipnetAddress, "");
  return std::string(kRouteRemoved);
}

}  // namespace vel
