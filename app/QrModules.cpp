#include "app/QrModules.h"

#include <qrencode.h>

#include <memory>

namespace app {

TQrModules EncodeQrModules(const std::string& text) {
  // Level M: a code that survives a little glare or a smudge on the screen, and stays small
  // for an address.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
  TQrModules modules;
  if (!code) return modules;
  modules.width = code->width;
  modules.dark.resize(static_cast<std::size_t>(code->width) * code->width);
  // Bit 0 of each byte tells a dark module; the other bits describe its role.
  for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = code->data[i] & 1;
  return modules;
}

}  // namespace app
