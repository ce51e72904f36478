// A file opened for reading, as a stream; the file is closed with the object.
//
// Small reads (a connection's pieces) are served from a block read ahead in one system call,
// so that a large file costs one read per block, not one per piece.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "platform/FileCalls.h"
#include "platform/FileIdentity.h"
#include "platform/Stream.h"

namespace platform {

class TFileStream : public TStream {
 public:
  static constexpr std::int64_t kBlockSize = 65536;

  // Opens a regular file (symbolic links followed) for reading and fills status; null for a
  // folder, a FIFO or a device, and for a file that cannot be opened. Opening never waits. On
  // Windows other readers may open the file meanwhile, writers may not.
  static std::unique_ptr<TFileStream> OpenRegularFile(const std::string& FileName,
                                                      TFileStatus& status);

  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() const override;

 private:
  TFileStream(FileHandle file, std::int64_t block_size) : file_(file), block_size_(block_size) {}
  std::int64_t ReadFromFile(char* buffer, std::int64_t count);

  FileHandle file_;
  bool end_reached_ = false;       // a short read of a regular file means its end was reached
  std::int64_t block_size_;        // a small file's block is its size and one byte more
  std::unique_ptr<char[]> block_;  // read ahead, created on the first small read
  std::int64_t block_start_ = 0;   // unread bytes of block_ from here ...
  std::int64_t block_end_ = 0;     // ... to here
};

}  // namespace platform
