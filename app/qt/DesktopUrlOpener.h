// The Qt window's opener: the desktop services of the toolkit.
#pragma once

#include <string>

#include "app/UrlOpener.h"

namespace app {

class TDesktopUrlOpener final : public TUrlOpener {
 public:
  void OpenUrl(const std::string& url) override;
};

}  // namespace app
