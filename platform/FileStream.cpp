#include "platform/FileStream.h"

#include <algorithm>
#include <cstring>

#include "platform/FileCalls.h"

namespace platform {

std::unique_ptr<TFileStream> TFileStream::OpenRegularFile(const std::string& FileName,
                                                          TFileStatus& status) {
  // The test looks at the very file opened, so nothing can be swapped in between.
  const FileHandle file = OpenFileToRead(FileName, true);
  if (file == kNoFile) return nullptr;
  if (!RegularFileStatus(file, status)) {
    CloseFile(file);
    return nullptr;
  }
  // A block one byte larger than the file reads it whole and sees its end in the same read.
  const std::int64_t block_size = std::clamp<std::int64_t>(status.Size + 1, 1, kBlockSize);
  return std::unique_ptr<TFileStream>(new TFileStream(file, block_size));
}

TFileStream::~TFileStream() {
  CloseFile(file_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  char* out = static_cast<char*>(buffer);
  std::int64_t done = std::min(count, block_end_ - block_start_);
  if (done > 0) {
    std::memcpy(out, block_.get() + block_start_, static_cast<std::size_t>(done));
    block_start_ += done;
  }
  if (done == count || end_reached_) return done;
  if (count - done >= block_size_) {
    const std::int64_t n = ReadFromFile(out + done, count - done);
    return n < 0 ? (done > 0 ? done : -1) : done + n;
  }
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(block_size_);
  const std::int64_t n = ReadFromFile(block_.get(), block_size_);
  if (n < 0) return done > 0 ? done : -1;
  const std::int64_t more = std::min(n, count - done);
  std::memcpy(out + done, block_.get(), static_cast<std::size_t>(more));
  block_start_ = more;
  block_end_ = n;
  return done + more;
}

// One read of the file; notes the end when it gives fewer bytes than asked.
std::int64_t TFileStream::ReadFromFile(char* buffer, std::int64_t count) {
  const std::int64_t n = platform::ReadFromFile(file_, buffer, count);
  if (n >= 0 && n < count) end_reached_ = true;
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  // The file's own position is past the bytes read ahead and not yet taken.
  const std::int64_t ahead = block_end_ - block_start_;
  if (origin == soCurrent) offset -= ahead;
  const std::int64_t position = SeekFile(file_, offset, origin);
  if (position < 0) return -1;  // nothing moved: the block read ahead stays valid
  block_start_ = block_end_ = 0;
  end_reached_ = false;
  return position;
}

std::int64_t TFileStream::Size() const {
  return FileSizeOf(file_);
}

}  // namespace platform
