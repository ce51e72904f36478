// A readable, seekable sequence of bytes: what a connection sends as an answer.
#pragma once

#include <cstdint>

namespace platform {

enum TSeekOrigin : std::uint8_t { soBeginning, soCurrent, soEnd };

class TStream {
 public:
  virtual ~TStream() = default;

  // Copies up to count bytes from the position on and advances past them; returns how many
  // (0 at the end) or -1 on a read error.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  // Moves the position; returns the new position, or -1 when it cannot be moved there.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  // The number of bytes in the stream, or -1 when it cannot be known.
  virtual std::int64_t Size() const = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
};

}  // namespace platform
