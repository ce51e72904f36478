// Text-to-integer conversion by the rules the program applies to numbers read from outside
// (header values, settings).
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Reads a whole text as a 32-bit signed integer: blanks (byte 32) before it, an optional "+" or
// "-", then decimal digits, or hexadecimal digits after "$", "x", "X", "0x" or "0X"; nothing may
// follow. Hexadecimal digits give a 32-bit pattern ("$FFFFFFFF" is -1). Returns false, leaving
// value untouched, for an empty text, any other byte or a number out of range.
bool ParseInteger32(std::string_view text, int32_t& value);

}  // namespace platform
