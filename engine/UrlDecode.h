// Percent-decoding of request paths, the "%XX" form of a byte, and the lookup of one value in
// URL-encoded form data.
// Malformed input gives a defined result; nothing here reads past the end of its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// The value of a hexadecimal digit: byte - 48 for "0".."9", otherwise the low four bits + 9
// (10..15 for "A".."F" and "a".."f"; callers pass only hexadecimal digits).
std::int32_t HexDigitValue(unsigned char ch);

// True for "0".."9", "A".."F" and "a".."f" only.
bool IsHexDigit(unsigned char ch);

// Reads a hexadecimal number from at most `count` bytes of `text`: leading blanks (byte 32) are
// skipped, then digits are read up to the first other byte. 0 when no digit comes. The result
// wraps modulo 2^32 when more than eight digits are read.
std::int32_t ReadHex(const char* text, int count);

// ReadHex over two bytes: the value of a "%" escape, 0..255.
std::int32_t ReadHexPair(const char* text);

// Replaces each "%" that has at least two bytes after it, and those two bytes, by the byte
// ReadHexPair reads from them ("%4g" gives byte 4, "%zz" byte 0). Every other byte, "+"
// included, is copied; a "%" among the last two bytes stays as it is.
std::string DecodeUrl(std::string_view text);

// Appends byte as "%XX", with upper-case hexadecimal digits.
void AppendPercentEncoded(std::string& out, unsigned char byte);

// Appends text with every byte that `keeps` refuses as "%XX".
template <typename Keeps>
void AppendPercentEncoded(std::string& out, std::string_view text, Keeps keeps) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (keeps(byte)) {
      out += c;
    } else {
      AppendPercentEncoded(out, byte);
    }
  }
}

// Looks up the field `name` (ASCII letters compared without regard to case) in URL-encoded
// form data that ends at its first zero byte; `data` may be null. Returns true for the first
// field of that name and puts its decoded value in `value` ("+" is a blank, "%" escapes as in
// DecodeUrl); otherwise false with an empty `value`. A field name runs to the next "=", so a
// field without "=" swallows the name after it. An empty `name` is never found.
bool GetFormValue(const char* data, std::string_view name, std::string& value);

}  // namespace engine
