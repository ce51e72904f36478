// Bytes held in memory, as a stream: an application fills one with a complete answer.
#pragma once

#include <string>
#include <string_view>

#include "platform/Stream.h"

namespace platform {

class TMemoryStream : public TStream {
 public:
  // Adds bytes at the end and moves the position there, as writing does.
  void Append(std::string_view bytes);
  // Sets the position back to the start, ready to be read.
  void Rewind() { position_ = 0; }

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
  std::int64_t position_ = 0;
};

}  // namespace platform
