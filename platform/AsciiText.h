// Byte rules of ASCII text: case folding of the letters A to Z, and trims. Every other byte
// stays as it is, so UTF-8 passes through untouched.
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

// The text without the bytes that `drop` is true for at either end.
template <typename Drop>
std::string_view TrimBytes(std::string_view text, Drop drop) {
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

// Without the blanks and TABs around it: how header values and settings lines are read.
inline std::string_view TrimBlanksAndTabs(std::string_view text) {
  return TrimBytes(text, [](char c) { return c == ' ' || c == '\t'; });
}

// Without every byte up to the blank (control bytes included) around it: how typed fields and
// the request's version are read.
inline std::string_view TrimControlsAndBlanks(std::string_view text) {
  return TrimBytes(text, [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

}  // namespace platform
