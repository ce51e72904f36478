// The rule that a document's name follows on this target beyond lying inside the document
// folder. The Windows file system gives some names meanings of their own (devices, alternate
// data streams, other drives, names it trims), which a name from the network must not reach.
#pragma once

#include <cstdint>

namespace platform {

enum TNameRule : std::uint8_t {
  nrPosix,    // every byte but the zero byte is part of a name; "/" separates
  nrWindows,  // "/" and "\" separate, and the Windows-only names are refused
};

// Whether c separates the parts of a name under rule.
constexpr bool IsSeparator(char c, TNameRule rule) {
  return c == '/' || (rule == nrWindows && c == '\\');
}

#ifdef _WIN32
inline constexpr TNameRule kNativeNameRule = nrWindows;
#else
inline constexpr TNameRule kNativeNameRule = nrPosix;
#endif

}  // namespace platform
