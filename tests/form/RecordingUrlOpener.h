// A browser opener for tests: it remembers the addresses instead of starting a browser.
#pragma once

#include <string>
#include <vector>

#include "app/UrlOpener.h"

namespace app {

class TRecordingUrlOpener final : public TUrlOpener {
 public:
  explicit TRecordingUrlOpener(std::vector<std::string>& opened) : opened_(opened) {}
  void OpenUrl(const std::string& url) override { opened_.push_back(url); }

 private:
  std::vector<std::string>& opened_;
};

}  // namespace app
