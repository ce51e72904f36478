#include "engine/ByteRange.h"

#include <algorithm>
#include <limits>

#include "platform/AsciiText.h"

namespace engine {

namespace {

constexpr std::string_view kBytesUnit = "bytes=";

// Reads the whole of `digits` (one or more decimal digits, nothing else) into value; false for
// anything else and for a number beyond the largest 64-bit signed integer.
bool ParseBytePosition(std::string_view digits, std::int64_t& value) {
  if (digits.empty()) return false;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    if (number > (kMax - digit) / 10) return false;
    number = number * 10 + digit;
  }
  value = number;
  return true;
}

// The answer to one range ("A-B", "A-" or "-N") for a non-empty document.
TByteRange DecideOneRange(std::string_view range_text, std::int64_t size) {
  const TByteRange whole;
  const std::size_t dash = range_text.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view first_text = range_text.substr(0, dash);
  const std::string_view last_text = range_text.substr(dash + 1);

  std::int64_t first = 0;
  std::int64_t last = 0;
  if (first_text.empty()) {  // the last N bytes
    if (!ParseBytePosition(last_text, last)) return whole;
    if (last == 0) return {TRangeAnswer::raUnsatisfiable};
    return {TRangeAnswer::raPart, size - std::min(last, size), size - 1};
  }
  if (!ParseBytePosition(first_text, first)) return whole;
  if (last_text.empty()) {
    last = size - 1;
  } else if (!ParseBytePosition(last_text, last) || first > last) {
    return whole;
  }
  if (first >= size) return {TRangeAnswer::raUnsatisfiable};
  return {TRangeAnswer::raPart, first, std::min(last, size - 1)};
}

}  // namespace

TByteRange DecideByteRange(std::optional<std::string_view> range,
                           std::optional<std::string_view> if_range, std::int64_t size,
                           std::string_view last_modified) {
  if (!range || size <= 0) return {};
  if (if_range && (last_modified.empty() || *if_range != last_modified)) return {};
  const std::string_view value = *range;
  if (!platform::EqualsIgnoringAsciiCase(value.substr(0, kBytesUnit.size()), kBytesUnit)) {
    return {};
  }
  const std::string_view range_text = value.substr(kBytesUnit.size());
  // Several ranges would need a multipart answer: the whole document serves them all.
  if (range_text.find(',') != std::string_view::npos) return {};
  return DecideOneRange(range_text, size);
}

std::optional<std::string_view> LastHeaderValue(const std::vector<std::string>& lines,
                                                std::string_view name) {
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    const std::string_view text = *line;
    if (platform::EqualsIgnoringAsciiCase(text.substr(0, name.size()), name)) {
      return platform::TrimBlanksAndTabs(text.substr(name.size()));
    }
  }
  return std::nullopt;
}

}  // namespace engine
