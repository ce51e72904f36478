// The kernel's IPv4 routing table as Linux shows it in /proc/net/route.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The interface of the default route that is up with the lowest metric, in the table's text;
// "" when there is none or the text cannot be read as such a table.
std::string DefaultRouteInterface(std::string_view routeTable);

// The same for this machine's table; "" when it cannot be read.
std::string DefaultRouteInterface();

}  // namespace platform
