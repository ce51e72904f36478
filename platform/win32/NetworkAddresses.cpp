#include <winsock2.h>
#include <ws2tcpip.h>

#include <iphlpapi.h>

#include <memory>
#include <vector>

#include "platform/LocalAddress.h"

namespace platform {

std::vector<std::string> NetworkIPv4Addresses() {
  // A 16384-byte first try; on ERROR_BUFFER_OVERFLOW the call writes the size it needs into size,
  // so the next try allocates that much.
  ULONG size = 16384;
  std::unique_ptr<char[]> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the two calls; a few tries are enough.
  for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
    buffer = std::make_unique<char[]>(size);
    result = GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
  }
  // Any other failure, or an overflow still left after three tries, gives an empty list.
  if (result != NO_ERROR) return {};
  // The interface of the route to an outside address is the default route's; asking sends
  // nothing.
  DWORD default_index = 0;
  // On failure default_adapter is set only if an adapter reports index 0.
  if (GetBestInterface(htonl(0x08080808), &default_index) != NO_ERROR) default_index = 0;
  std::vector<InterfaceAddress> found;
  std::string default_adapter;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()); adapter;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
      continue;
    }
    if (adapter->IfIndex == default_index) default_adapter = adapter->AdapterName;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const auto* address = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
      if (address->sin_family != AF_INET || (ntohl(address->sin_addr.s_addr) >> 24) == 127) {
        continue;
      }
      char text[INET_ADDRSTRLEN] = {};
      // An address that fails to convert is left out.
      if (inet_ntop(AF_INET, const_cast<in_addr*>(&address->sin_addr), text, sizeof text)) {
        found.push_back({adapter->AdapterName, text});
      }
    }
  }
  return DefaultRouteFirst(found, default_adapter);
}

}  // namespace platform
