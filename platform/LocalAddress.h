// The addresses of this machine as others on the network see it.
#pragma once

#include <string>

namespace platform {

// The first IPv4 address of an interface that is up and not the loopback, as dotted text;
// "" when the machine has none.
std::string FirstNonLoopbackIPv4();

}  // namespace platform
