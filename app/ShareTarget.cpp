/*
 * Derives the share window's content from a TShareTarget: a root address per host while a port is
 * listened on, otherwise the words shown in place of a code.
 */
#include "app/ShareTarget.h"

namespace app {

std::vector<std::string> ShareUrls(const TShareTarget& target) {
  std::vector<std::string> urls;
  if (!target.port) return urls;
  for (const std::string& host : target.hosts) {
    urls.push_back("http://" + host + ":" + std::to_string(*target.port) + "/");
  }
  return urls;
}

std::string NoCodeWords(const TShareTarget& target, const std::string& chosenUrl) {
  // This check comes first, so a server that does not listen gets these words whatever address is
  // chosen.
  if (!target.port) {
    return "The server is not listening, so no other device can reach it. Press START in the "
           "main window.";
  }
  if (chosenUrl.empty()) {
    return "This computer has no network address that another device could use. Connect it "
           "to a network (Wi-Fi or cable) first.";
  }
  return "";
}

}  // namespace app
