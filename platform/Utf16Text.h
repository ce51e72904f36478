// Strict conversion between UTF-8 and UTF-16: the Windows file calls take UTF-16 names, and
// every name inside the program is UTF-8. A pure rule over code units, the same on every target.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when text is well-formed UTF-8: no overlong form, no surrogate (U+D800 to U+DFFF), nothing
// above U+10FFFF, no stray or missing continuation byte.
bool IsUtf8(std::string_view text);

// The UTF-16 form of well-formed UTF-8 text; none for anything else, so that no byte sequence
// reaches a name that other bytes spell too (an overlong "/" would pass every byte-level rule).
std::optional<std::u16string> Utf16FromUtf8(std::string_view text);

// The UTF-8 form of UTF-16 text; none when it holds a surrogate without its pair.
std::optional<std::string> Utf8FromUtf16(std::u16string_view text);

}  // namespace platform
