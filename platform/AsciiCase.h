// Case folding of the ASCII letters A to Z only; every other byte stays as it is.
#pragma once

#include <algorithm>
#include <string_view>

namespace platform {

inline char AsciiLower(char ch) {
  return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
}

inline char AsciiUpper(char ch) {
  return ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
}

// True when both texts have the same bytes once ASCII letters are folded to lower case.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace platform
