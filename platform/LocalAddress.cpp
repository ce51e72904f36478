/*
 * Reorders interface addresses so that those of the default route's interface come first, then
 * drops repeated address texts.
 */
#include "platform/LocalAddress.h"

#include <algorithm>

namespace platform {

std::vector<std::string> DefaultRouteFirst(const std::vector<InterfaceAddress>& addresses,
                                           std::string_view defaultRouteInterface) {
  std::vector<InterfaceAddress> ordered = addresses;
  // stable_partition keeps the given order inside both groups: eth1:A, eth0:B, eth0:A with default
  // eth0 becomes eth0:B, eth0:A, eth1:A, so the result is B, A.
  std::stable_partition(ordered.begin(), ordered.end(), [&](const InterfaceAddress& a) {
    return a.interfaceName == defaultRouteInterface;
  });
  std::vector<std::string> result;
  for (const InterfaceAddress& a : ordered) {
    if (std::find(result.begin(), result.end(), a.address) == result.end())
      result.push_back(a.address);
  }
  return result;
}

}  // namespace platform
