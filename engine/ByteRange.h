// Which bytes of a document an answer carries, decided from the request's Range and If-Range
// header values. Only one range of the "bytes" unit is honoured; every other form gets the whole
// document, which a client must always accept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class TRangeAnswer : std::uint8_t {
  raWhole,          // 200 with the whole document
  raPart,           // 206 with the bytes First to Last
  raUnsatisfiable,  // 416: the range starts at or after the end
};

struct TByteRange {
  TRangeAnswer Answer = TRangeAnswer::raWhole;
  std::int64_t First = 0;  // the part's first byte
  std::int64_t Last = 0;   // the part's last byte, included

  std::int64_t Length() const { return Last - First + 1; }
};

// The decision for a document of `size` bytes. `range` and `if_range` are the header values
// (nullopt when the request has no such line); `last_modified` is the text this server sends
// after "Last-Modified: " for the document, empty when it has no date. An If-Range value lets
// the range apply only when it is that text exactly.
TByteRange DecideByteRange(std::optional<std::string_view> range,
                           std::optional<std::string_view> if_range, std::int64_t size,
                           std::string_view last_modified);

// The value of the last of `lines` that starts with `name` (its colon included, ASCII case
// ignored), without the blanks and TABs around it; nullopt when no line does.
std::optional<std::string_view> LastHeaderValue(const std::vector<std::string>& lines,
                                                std::string_view name);

}  // namespace engine
