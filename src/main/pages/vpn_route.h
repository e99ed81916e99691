#pragma once
// Page 2's VPN half: the static route to the clinic network through the VipNet coordinator,
// set up and removed with the system's route command, run hidden and waited for.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/server_requests.h"
#include "platform/launcher.h"
#include "platform/route_table.h"
#include "settings/settings_key.h"

namespace vel {

inline constexpr std::string_view kVpnNetwork = "192.178.44.0";
inline constexpr std::string_view kVpnNetworkMask = "255.255.255.0";
inline constexpr std::uint32_t kVpnNetworkNumber = 0xC0B22C00;  // kVpnNetwork
inline constexpr std::uint32_t kVpnMaskNumber = 0xFFFFFF00;     // kVpnNetworkMask
// Where the operator maps the portal and file hosts in the hosts file.
inline constexpr std::string_view kVpnHostsAddress = "192.178.44.4";
inline constexpr std::string_view kPersistentRoute = "-p";
inline constexpr std::string_view kRouteProgram = "route";
// Each route command's; one still running then is stopped.
inline constexpr std::chrono::seconds kRouteTimeLimit{30};

inline constexpr std::string_view kNoCoordinator = "Не указан IP адрес VipNET координатора!";
inline constexpr std::string_view kBadCoordinator = "Неверный IP адрес VipNET координатора!";
inline constexpr std::string_view kRouteSet = "Маршрут установлен ";
inline constexpr std::string_view kRouteNotSet = "Не удалось установить маршрут";
inline constexpr std::string_view kRouteRemoved = "Маршрут удален";
inline constexpr std::string_view kRouteNotRemoved = "Не удалось удалить маршрут";

// Four decimal numbers 0 to 255 joined by dots, nothing else: the address goes into a command
// line. Leading zeros are refused, since the route command reads them as octal.
bool IsDottedIpv4(std::string_view text);

// The route to the VPN network among `routes`, whatever its gateway.
std::optional<Ipv4Route> FindVpnRoute(const std::vector<Ipv4Route>& routes);

// `route`: the route program as the command line names it (Launcher::SystemProgram).
std::string RouteDeleteCommand(std::string_view route);
std::string RouteAddCommand(std::string_view route, std::string_view coordinator);

using HostNames = std::function<std::string(net::ServerHost)>;

// Shown once the route is set: the two hosts-file lines that send the portal and the file host
// through the VPN, each host's name without its port.
std::string RouteSetMessage(const HostNames& host_name = net::HostName);

// "Установить VPN": the message to show (also the warnings about the address). A route that
// could not be set is thrown with the route command's own report; `vipnet_ip` is then kept.
std::string SetUpVpnRoute(Launcher& launcher, SettingsKey& settings, std::string_view coordinator,
                          std::chrono::milliseconds time_limit = kRouteTimeLimit);

// "Удалить VPN подключение": when the route command fails, the route table decides whether
// the route is gone anyway.
std::string RemoveVpnRoute(Launcher& launcher, RouteTable& routes, SettingsKey& settings,
                           std::chrono::milliseconds time_limit = kRouteTimeLimit);

}  // namespace vel
