// The build without a QR library: the share window shows the address in words only.
#include "app/win32/CodePicture.h"

namespace app {

bool DrawCodePicture(HDC, const RECT&, const std::string&) {
  return false;
}

}  // namespace app
