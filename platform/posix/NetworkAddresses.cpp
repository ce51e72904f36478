/*
 * Collects, as text, the IPv4 addresses of interfaces that are up and not loopback, then orders
 * them by the default route's interface.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>

#include "platform/LocalAddress.h"
#include "platform/RouteTable.h"

namespace platform {

std::vector<std::string> NetworkIPv4Addresses() {
  ifaddrs* list = nullptr;
  // When the interface list cannot be had, no address is returned.
  if (getifaddrs(&list) != 0) return {};
  const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
  std::vector<InterfaceAddress> found;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // Entries without an address or of another family, such as IPv6, are skipped.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    // 127.0.0.0/8 given to another interface is still this machine only.
    if ((ntohl(address->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
      found.push_back({entry->ifa_name, text});
  }
  // Each address is kept with its interface's name, which the ordering compares with the default
  // route's interface.
  return DefaultRouteFirst(found, DefaultRouteInterface());
}

}  // namespace platform
