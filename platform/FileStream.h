// A file opened for reading, as a stream; the descriptor is closed with the object.
#pragma once

#include <memory>
#include <string>

#include "platform/Stream.h"

namespace platform {

class TFileStream : public TStream {
 public:
  // Opens an existing file for reading; null when it cannot be opened. A name holding a zero
  // byte names no file (the system would open a shorter name).
  static std::unique_ptr<TFileStream> OpenRead(const std::string& FileName);

  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() const override;

 private:
  explicit TFileStream(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform
