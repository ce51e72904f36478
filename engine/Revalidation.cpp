/*
 * Builds the entity tag this server gives a document from its size and write time, and judges a
 * request's revalidation values against that tag. EntityTag writes both numbers through AppendHex;
 * ClientCopyIsCurrent compares If-None-Match items with ListHoldsTag.
 */
#include "engine/Revalidation.h"

#include "platform/AsciiText.h"

namespace engine {

namespace {

using Magnitude = unsigned __int128;  // nanoseconds of any time_t, whatever its sign

// Digits come out lowest first and are appended in reverse; the do-while writes "0" for 0.
// Example: 0x1a0 stores "0","a","1" and appends "1a0". Thirty-two digits cover all 128 bits.
void AppendHex(std::string& text, Magnitude value) {
  char digits[32];
  std::size_t count = 0;
  do {
    digits[count++] = "0123456789abcdef"[static_cast<unsigned>(value & 0xF)];
    value >>= 4;
  } while (value != 0);
  while (count > 0) text += digits[--count];
}

// Items are compared byte for byte, quotes included, so W/"1a0-5" holds the tag "1a0-5".
bool ListHoldsTag(std::string_view list, std::string_view tag) {
  while (true) {
    const std::size_t comma = list.find(',');
    std::string_view item = platform::TrimBlanksAndTabs(list.substr(0, comma));
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == tag) return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

std::string EntityTag(std::int64_t size, const timespec& modified) {
  // tv_nsec is below a second and never negative, so the sum's sign is the seconds' sign.
  const __int128 nanoseconds =
      static_cast<__int128>(modified.tv_sec) * 1'000'000'000 + modified.tv_nsec;
  std::string tag = "\"";
  AppendHex(tag, static_cast<Magnitude>(size));
  tag += '-';
  if (nanoseconds < 0) tag += '-';
  AppendHex(tag, static_cast<Magnitude>(nanoseconds < 0 ? -nanoseconds : nanoseconds));
  tag += '"';
  return tag;
}

bool ClientCopyIsCurrent(std::optional<std::string_view> if_none_match,
                         std::optional<std::string_view> if_modified_since, std::string_view tag,
                         std::string_view last_modified) {
  // A matching tag does not help a document without a date.
  if (last_modified.empty()) return false;
  if (if_none_match) return *if_none_match == "*" || ListHoldsTag(*if_none_match, tag);
  return if_modified_since && *if_modified_since == last_modified;
}

}  // namespace engine
