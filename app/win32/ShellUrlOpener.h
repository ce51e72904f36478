// Opens a web address with the program Windows has registered for it (the default browser).
#pragma once

#include <string>

#include "app/UrlOpener.h"

namespace app {

class TShellUrlOpener final : public TUrlOpener {
 public:
  void OpenUrl(const std::string& url) override;
};

}  // namespace app
