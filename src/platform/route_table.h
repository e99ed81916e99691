#pragma once
// The system's IPv4 route table, read only: whether a route is still there after the route
// command said it could not remove it.
#include <cstdint>
#include <optional>
#include <vector>

namespace vel {

// Addresses as numbers, the first byte of the dotted form highest (192.178.44.0 is 0xC0B22C00).
struct Ipv4Route {
  std::uint32_t destination = 0;
  std::uint32_t mask = 0;
  std::uint32_t next_hop = 0;
};

class RouteTable {
 public:
  virtual ~RouteTable() = default;
  // nullopt when the system would not give the table.
  virtual std::optional<std::vector<Ipv4Route>> Routes() = 0;
};

}  // namespace vel
