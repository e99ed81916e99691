/*
 * Reads the IPv4 forwarding table, unsorted, as routes in host byte order. It answers an empty
 * list for an empty table and nullopt for any other failure.
 */
#include "platform/win32/route_table.h"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

namespace vel::win32 {

// The table may grow between the size query and the read: asked again a few times.
std::optional<std::vector<Ipv4Route>> SystemRouteTable::Routes() {
  ULONG size = 0;
  std::vector<unsigned char> buffer;
  // The first call has no buffer and only reports the size. If the table outgrows the buffer on
  // all four calls, the answer is nullopt.
  for (int attempt = 0; attempt < 4; ++attempt) {
    auto* table = buffer.empty() ? nullptr : reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
    const DWORD result = GetIpForwardTable(table, &size, FALSE);
    if (result == ERROR_INSUFFICIENT_BUFFER) {
      buffer.assign(size, 0);
      continue;
    }
    if (result == ERROR_NO_DATA) return std::vector<Ipv4Route>{};
    if (result != NO_ERROR || table == nullptr) return std::nullopt;
    std::vector<Ipv4Route> routes;
    routes.reserve(table->dwNumEntries);
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
      const MIB_IPFORWARDROW& row = table->table[i];
      routes.push_back({ntohl(row.dwForwardDest), ntohl(row.dwForwardMask), ntohl(row.dwForwardNextHop)});
    }
    return routes;
  }
  return std::nullopt;
}

}  // namespace vel::win32
