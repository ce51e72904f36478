#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

int OpenForReading(const std::string& FileName, int extra_flags) {
  if (FileName.find('\0') != std::string::npos) return -1;
  int fd;
  do {
    fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | extra_flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& FileName) {
  const int fd = OpenForReading(FileName, 0);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TFileStream>(new TFileStream(fd, false, kBlockSize));
}

std::unique_ptr<TFileStream> TFileStream::OpenRegularFile(const std::string& FileName,
                                                          TFileStatus& status) {
  // Non-blocking, so that a FIFO cannot hang the thread before it is refused; the test looks
  // at the very file opened, so nothing can be swapped in between.
  const int fd = OpenForReading(FileName, O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  status.Size = info.st_size;
  status.LastWrite = info.st_mtim;
  status.Identity = {info.st_dev, info.st_ino};
  // A block one byte larger than the file reads it whole and sees its end in the same read.
  const std::int64_t block_size = std::clamp<std::int64_t>(info.st_size + 1, 1, kBlockSize);
  return std::unique_ptr<TFileStream>(new TFileStream(fd, true, block_size));
}

TFileStream::~TFileStream() {
  close(fd_);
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

// One read of the file; notes the end when a regular file gives fewer bytes than asked.
std::int64_t TFileStream::ReadFromFile(char* buffer, std::int64_t count) {
  ssize_t n;
  do {
    n = read(fd_, buffer, static_cast<std::size_t>(count));
  } while (n < 0 && errno == EINTR);
  if (n >= 0 && n < count && regular_) end_reached_ = true;
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  // The file's own position is past the bytes read ahead and not yet taken.
  const std::int64_t ahead = block_end_ - block_start_;
  if (origin == soCurrent) offset -= ahead;
  const std::int64_t position = lseek(fd_, offset, whence);
  if (position < 0) return -1;  // nothing moved: the block read ahead stays valid
  block_start_ = block_end_ = 0;
  end_reached_ = false;
  return position;
}

std::int64_t TFileStream::Size() const {
  struct stat st;
  if (fstat(fd_, &st) < 0) return -1;
  return st.st_size;
}

}  // namespace platform
