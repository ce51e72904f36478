// Reading a 32-bit integer from text by the classic rules: decimal, or hexadecimal after a prefix.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Reads the whole of `text` as a 32-bit signed integer and returns true, or returns false and
// leaves `value` untouched.
//
// Accepted: blanks (byte 32 only) before the number, then an optional "+" or "-", then either
// decimal digits or hexadecimal digits after one of the prefixes "$", "x", "X", "0x", "0X".
// Nothing may follow the digits, not even a blank. Rejected: empty text, a sign or prefix
// without digits, a sign after the prefix ("$-1"), any other byte, and overflow.
//
// Decimal numbers must lie in -2147483648..2147483647. Hexadecimal digits give a 32-bit pattern:
// any value up to $FFFFFFFF is accepted and read as two's complement ($FFFFFFFF is -1,
// $80000000 is -2147483648); leading zeros do not count towards the limit. A sign before a
// hexadecimal number negates the pattern modulo 2^32 ("-$1F" is -31, "-$FFFFFFFF" is 1).
bool ParseInteger32(std::string_view text, std::int32_t& value);

}  // namespace platform
