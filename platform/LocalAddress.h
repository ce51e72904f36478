// The addresses of this machine as other devices on the network see it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One IPv4 address of a network interface, as dotted text.
struct InterfaceAddress {
  std::string interfaceName;
  std::string address;
};

// The addresses in their order, without repeats, those of the given interface first: that
// interface carries the default route, so its address is the one a phone on the same network
// most likely reaches.
std::vector<std::string> DefaultRouteFirst(const std::vector<InterfaceAddress>& addresses,
                                           std::string_view defaultRouteInterface);

// Every IPv4 address of an interface that is up and not the loopback, the default route's
// interface first; empty when the machine has none.
std::vector<std::string> NetworkIPv4Addresses();

}  // namespace platform
