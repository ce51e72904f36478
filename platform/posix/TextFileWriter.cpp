#include "platform/TextFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

TextFileWriter::~TextFileWriter() {
  try {
    Close();
  } catch (const EInOutError&) {
    // A destructor has nobody to tell; the owner closes explicitly when it cares.
  }
}

void TextFileWriter::Open(std::string path) {
  Close();
  path_ = std::move(path);
  const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw EInOutError(errno);
  fd_ = fd;
}

void TextFileWriter::WriteLine(std::string_view text) {
  if (!IsOpen()) throw EInOutError(EBADF);
  Append(text);
  Append("\r\n");
}

void TextFileWriter::Close() {
  if (!IsOpen()) return;
  int error = 0;
  try {
    Flush();
  } catch (const EInOutError& e) {
    error = e.ErrorCode();
  }
  if (::close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (error != 0) throw EInOutError(error);
}

// Copies bytes into the buffer, writing it out each time it fills.
void TextFileWriter::Append(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t count = std::min(bytes.size(), kBufferSize - used_);
    std::memcpy(buffer_.data() + used_, bytes.data(), count);
    used_ += count;
    bytes.remove_prefix(count);
    if (used_ == kBufferSize) Flush();
  }
}

// Writes the buffer's bytes to the file and empties the buffer, also when the write fails.
void TextFileWriter::Flush() {
  std::size_t done = 0;
  while (done < used_) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, used_ - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      used_ = 0;
      throw EInOutError(error);
    }
    done += static_cast<std::size_t>(written);
  }
  used_ = 0;
}

}  // namespace platform
