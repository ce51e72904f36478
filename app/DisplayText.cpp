/*
 * Makes client bytes fit one display line. OneLineText percent-encodes the bytes that IsControl
 * marks, and PostedDataLine puts a capped prefix of a body, cut at a zero byte, inside the "Data:
 * '" line.
 */
#include "app/DisplayText.h"

#include "engine/UrlDecode.h"

namespace app {

namespace {

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

}  // namespace

std::string OneLineText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  engine::AppendPercentEncoded(text, bytes, [](unsigned char c) { return !IsControl(c); });
  return text;
}

std::string PostedDataLine(std::string_view received) {
  std::string_view shown = received.substr(0, kShownPostedBytes);
  shown = shown.substr(0, shown.find('\0'));  // all of it when there is none
  std::string line = "Data: '" + OneLineText(shown) + "'";
  // With 1500 bytes received, the line shows the first 1000 bytes, then " ... (1500 bytes)".
  if (received.size() > kShownPostedBytes) {
    line += " ... (" + std::to_string(received.size()) + " bytes)";
  }
  return line;
}

}  // namespace app
