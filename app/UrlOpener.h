// Opens a web address with the program the desktop has registered for it (the default browser).
#pragma once

#include <string>

namespace app {

class TUrlOpener {
 public:
  virtual ~TUrlOpener() = default;
  // Asks the desktop to open the address; the outcome is not reported.
  virtual void OpenUrl(const std::string& url) = 0;
};

}  // namespace app
