// What the share window offers another device, and the texts it shows for it, the same in
// every toolkit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The share window's box for the folder-listing setting, in every toolkit.
inline constexpr std::string_view kListFoldersCaption =
    "Visitors may see the files of folders without index.htm";

struct TShareTarget {
  std::vector<std::string> hosts;  // this machine's addresses for others, the preferred first
  std::optional<int> port;         // the port listened on; none while the server does not listen
  bool listFolders = false;        // whether folders without index.htm are listed
  bool operator==(const TShareTarget&) const = default;
};

// The site's address on each host, in the hosts' order; none while the server does not listen.
std::vector<std::string> ShareUrls(const TShareTarget& target);

// The words that stand in for the code when there is no address to show it for: the server
// does not listen, or no address is chosen. "" when there is a code to show.
std::string NoCodeWords(const TShareTarget& target, const std::string& chosenUrl);

}  // namespace app
