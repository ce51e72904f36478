/*
 * Picks the interface of the default route from a /proc/net/route table. Each row after the header
 * becomes a Route, and among the rows flagged up whose destination and mask are both zero, the one
 * with the lowest metric wins. The overload without arguments reads /proc/net/route and passes its
 * text to the parsing overload.
 */
#include "platform/RouteTable.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace platform {
namespace {

constexpr std::uint32_t kRouteUp = 0x1;  // RTF_UP

struct Route {
  std::string interfaceName;
  std::string destination;
  std::string mask;
  std::uint32_t flags = 0;
  std::uint32_t metric = 0;
};

// One line of the table: "Iface Destination Gateway Flags RefCnt Use Metric Mask ...", the
// addresses and flags in hexadecimal.
std::optional<Route> ParseRoute(const std::string& line) {
  std::istringstream fields(line);
  Route route;
  std::string gateway, refCount, use;
  fields >> route.interfaceName >> route.destination >> gateway >> std::hex >> route.flags >>
      std::dec >> refCount >> use >> route.metric >> route.mask;
  // A row with fewer than eight fields, or with flags that are not hexadecimal, yields none.
  if (!fields) return std::nullopt;
  return route;
}

}  // namespace

std::string DefaultRouteInterface(std::string_view routeTable) {
  std::istringstream lines{std::string(routeTable)};
  std::string line;
  std::getline(lines, line);  // the column names
  std::optional<Route> best;
  while (std::getline(lines, line)) {
    const std::optional<Route> route = ParseRoute(line);
    if (!route || route->destination != "00000000" || route->mask != "00000000") continue;
    if (!(route->flags & kRouteUp)) continue;
    // Ties keep the earlier row, since only a strictly lower metric replaces it.
    if (!best || route->metric < best->metric) best = route;
  }
  // Empty when no row qualifies, which is also what an unreadable file gives.
  return best ? best->interfaceName : "";
}

std::string DefaultRouteInterface() {
  std::ifstream file("/proc/net/route");
  return DefaultRouteInterface(
      std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
}

}  // namespace platform
