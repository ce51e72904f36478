/*
 * Holds the bytes in a string with one position that Append, Read and Seek share; Seek may move it
 * past the end.
 */
#include "platform/MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace platform {

void TMemoryStream::Append(std::string_view bytes) {
  bytes_.append(bytes);
  position_ = Size();
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  // Reads the smaller of the bytes left and count, never below 0: size 10, position 7 and count 5
  // read 3, while a position past the end or a negative count reads 0.
  const std::int64_t n =
      std::clamp<std::int64_t>(Size() - position_, 0, std::max<std::int64_t>(count, 0));
  if (n == 0) return 0;
  std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? position_ : Size();
  const std::int64_t target = base + offset;
  if (target < 0) return -1;
  position_ = target;  // past the end is allowed; reading there gives nothing
  return position_;
}

}  // namespace platform
