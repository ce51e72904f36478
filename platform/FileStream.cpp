#include "platform/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::unique_ptr<TFileStream> TFileStream::OpenRead(const std::string& FileName) {
  if (FileName.find('\0') != std::string::npos) return nullptr;
  int fd;
  do {
    fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TFileStream>(new TFileStream(fd));
}

TFileStream::~TFileStream() {
  close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  ssize_t n;
  do {
    n = read(fd_, buffer, static_cast<std::size_t>(count));
  } while (n < 0 && errno == EINTR);
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  return lseek(fd_, offset, whence);
}

std::int64_t TFileStream::Size() const {
  struct stat st;
  if (fstat(fd_, &st) < 0) return -1;
  return st.st_size;
}

}  // namespace platform
