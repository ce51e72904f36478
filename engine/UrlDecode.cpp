#include "engine/UrlDecode.h"

#include "platform/AsciiText.h"

#include <cstddef>

namespace engine {
namespace {

constexpr unsigned char kBlank = ' ';

// Decodes a form value from `p` up to the first "&" or the terminating zero.
std::string DecodeFormValue(const char* p) {
  std::string value;
  while (*p != '\0' && *p != '&') {
    if (*p == '+') {
      value += ' ';
      ++p;
    } else if (*p == '%' && p[1] != '\0' && p[2] != '\0') {
      // The two bytes are consumed even when one of them is a "&".
      value += static_cast<char>(ReadHexPair(p + 1));
      p += 3;
    } else if (*p == '%') {
      // Fewer than two bytes remain: the "%" and the byte after it, if any, stay as they are.
      value += *p++;
      if (*p != '\0') value += *p++;
    } else {
      value += *p++;
    }
  }
  return value;
}

}  // namespace

std::int32_t HexDigitValue(unsigned char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  return (ch & 0x0F) + 9;
}

bool IsHexDigit(unsigned char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

std::int32_t ReadHex(const char* text, int count) {
  int i = 0;
  while (i < count && static_cast<unsigned char>(text[i]) == kBlank) ++i;
  // Unsigned arithmetic so that a long run of digits wraps instead of overflowing.
  std::uint32_t result = 0;
  while (i < count && IsHexDigit(static_cast<unsigned char>(text[i]))) {
    result = result * 16 +
             static_cast<std::uint32_t>(HexDigitValue(static_cast<unsigned char>(text[i])));
    ++i;
  }
  return static_cast<std::int32_t>(result);
}

std::int32_t ReadHexPair(const char* text) {
  return ReadHex(text, 2);
}

std::string DecodeUrl(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%' && text.size() - i > 2) {
      result += static_cast<char>(ReadHexPair(text.data() + i + 1));
      i += 3;
    } else {
      result += text[i++];
    }
  }
  return result;
}

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  out += '%';
  out += kDigits[byte >> 4];
  out += kDigits[byte & 15];
}

bool GetFormValue(const char* data, std::string_view name, std::string& value) {
  value.clear();
  if (data == nullptr || name.empty()) return false;
  const char* p = data;
  while (*p != '\0') {
    const char* fieldStart = p;
    while (*p != '\0' && *p != '=') ++p;
    std::string_view field(fieldStart, static_cast<std::size_t>(p - fieldStart));
    if (*p == '=') ++p;
    if (platform::EqualsIgnoringAsciiCase(field, name)) {
      value = DecodeFormValue(p);
      return true;
    }
    while (*p != '\0' && *p != '&') ++p;
    if (*p == '&') ++p;
  }
  return false;
}

}  // namespace engine
