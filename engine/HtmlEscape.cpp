/*
 * Appends text byte by byte, turning &, <, > and " into references; every other byte, the single
 * quote too, passes unchanged.
 */
#include "engine/HtmlEscape.h"

namespace engine {

void AppendHtmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace engine
