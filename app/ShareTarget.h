// What the share window offers another device, and the texts it shows for it, the same in
// every toolkit.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct TShareTarget {
  std::vector<std::string> hosts;  // this machine's addresses for others, the preferred first
  std::optional<int> port;         // the port listened on; none while the server does not listen
  bool operator==(const TShareTarget&) const = default;
};

// The site's address on each host, in the hosts' order; none while the server does not listen.
std::vector<std::string> ShareUrls(const TShareTarget& target);

// The words that stand in for the code when there is no address to show it for: the server
// does not listen, or no address is chosen. "" when there is a code to show.
std::string NoCodeWords(const TShareTarget& target, const std::string& chosenUrl);

}  // namespace app
