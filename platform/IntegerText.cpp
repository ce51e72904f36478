#include "platform/IntegerText.h"

#include <cstddef>

namespace platform {

namespace {

int DigitValue(char ch, int base) {
  int digit = -1;
  if (ch >= '0' && ch <= '9') {
    digit = ch - '0';
  } else if (base == 16 && ch >= 'a' && ch <= 'f') {
    digit = ch - 'a' + 10;
  } else if (base == 16 && ch >= 'A' && ch <= 'F') {
    digit = ch - 'A' + 10;
  }
  return digit;
}

}  // namespace

bool ParseInteger32(std::string_view text, int32_t& value) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  int base = 10;
  std::string_view rest = text.substr(pos);
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    base = 16;
    pos += 1;
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    pos += 2;
  }
  if (pos == text.size()) return false;

  // Decimal may reach 2^31 for the most negative number; hexadecimal is a 32-bit pattern.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  uint64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const int digit = DigitValue(text[pos], base);
    if (digit < 0) return false;
    magnitude = magnitude * base + digit;
    if (magnitude > limit) return false;
  }
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

}  // namespace platform
