/*
 * Tests the pure helpers that pick the default route's interface out of route-table text and order
 * local addresses by it, then checks the live address list. The table tests give text in the
 * kernel's tab-separated route format, with fields in hexadecimal, so no real network state is
 * needed.
 */
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/LocalAddress.h"
#include "platform/RouteTable.h"

namespace platform {
namespace {

using Addresses = std::vector<std::string>;

// Prepended to each case so the rows are parsed as a whole table with its column line.
const std::string kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// A row counts as a default route only when it is up and both its destination and its mask are
// zero; among several, the lowest metric wins. Empty or malformed text yields an empty name.
TEST(RouteTable, FindsTheInterfaceOfTheDefaultRoute) {
  struct Case {
    const char* rows;
    const char* expected;
  };
  const Case cases[] = {
      // A typical laptop: the default route after the local network's.
      {"wlan0\t0002A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
       "wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
       "wlan0"},
      // Cable and Wi-Fi: the lower metric wins, whatever the order.
      {"wlan0\t00000000\t0102A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
       "eth0\t00000000\t010010AC\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
       "eth0"},
      // A route that is down does not count; a host route to 0.0.0.0 with a mask is no default.
      {"eth0\t00000000\t010010AC\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
       "tun0\t00000000\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n",
       ""},
      {"", ""},
      {"eth0\tgarbage\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultRouteInterface(kHeader + c.rows), c.expected) << c.rows;
  }
  EXPECT_EQ(DefaultRouteInterface(""), "");
}

TEST(LocalAddress, PutsTheDefaultRouteInterfaceFirstAndDropsRepeats) {
  const std::vector<InterfaceAddress> found = {{"docker0", "172.17.0.1"},
                                               {"wlan0", "192.168.1.20"},
                                               {"eth1", "10.0.0.5"},
                                               {"wlan0", "192.168.1.21"},
                                               {"br0", "10.0.0.5"}};
  EXPECT_EQ(DefaultRouteFirst(found, "wlan0"),
            (Addresses{"192.168.1.20", "192.168.1.21", "172.17.0.1", "10.0.0.5"}));
  EXPECT_EQ(DefaultRouteFirst(found, ""),
            (Addresses{"172.17.0.1", "192.168.1.20", "10.0.0.5", "192.168.1.21"}));
  EXPECT_EQ(DefaultRouteFirst({}, "wlan0"), Addresses{});
}

TEST(LocalAddress, ListsThisMachinesOwnNonLoopbackAddresses) {
  const Addresses addresses = NetworkIPv4Addresses();
  for (const std::string& text : addresses) {
    in_addr address{};
    ASSERT_EQ(inet_pton(AF_INET, text.c_str(), &address), 1) << text;
    EXPECT_NE(ntohl(address.s_addr) >> 24, 127u) << text;
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), text), 1) << text;
  }
}

}  // namespace
}  // namespace platform
