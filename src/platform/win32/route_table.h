#pragma once
// The route table through the IP helper's GetIpForwardTable.
#include "platform/route_table.h"

namespace vel::win32 {

class SystemRouteTable final : public RouteTable {
 public:
  std::optional<std::vector<Ipv4Route>> Routes() override;
};

}  // namespace vel::win32
