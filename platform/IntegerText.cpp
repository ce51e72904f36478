#include "platform/IntegerText.h"

#include <cstddef>

namespace platform {
namespace {

// The value of a hexadecimal digit, or -1 for any other byte.
int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Reads the hexadecimal digits of `digits` as an unsigned 32-bit pattern.
bool ReadHexPattern(std::string_view digits, std::uint32_t& pattern) {
  if (digits.empty()) return false;
  std::uint32_t result = 0;
  for (char ch : digits) {
    int digit = HexDigit(ch);
    if (digit < 0 || result > 0x0FFFFFFFu) return false;
    result = result * 16 + static_cast<std::uint32_t>(digit);
  }
  pattern = result;
  return true;
}

// Reads decimal digits as a magnitude no greater than `limit`.
bool ReadDecimal(std::string_view digits, std::uint32_t limit, std::uint32_t& magnitude) {
  if (digits.empty()) return false;
  std::uint32_t result = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return false;
    std::uint32_t digit = static_cast<std::uint32_t>(ch - '0');
    if (result > (limit - digit) / 10) return false;
    result = result * 10 + digit;
  }
  magnitude = result;
  return true;
}

// The number of bytes of a hexadecimal prefix at the start of `text`, 0 when there is none.
std::size_t HexPrefixLength(std::string_view text) {
  if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) return 1;
  if (text.starts_with("0x") || text.starts_with("0X")) return 2;
  return 0;
}

}  // namespace

bool ParseInteger32(std::string_view text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string_view rest = text.substr(i);
  std::uint32_t bits = 0;
  if (std::size_t prefix = HexPrefixLength(rest); prefix > 0) {
    if (!ReadHexPattern(rest.substr(prefix), bits)) return false;
  } else {
    std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    if (!ReadDecimal(rest, limit, bits)) return false;
  }
  // Unsigned negation wraps modulo 2^32, and the conversion back is two's complement.
  value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  return true;
}

}  // namespace platform
