#include "platform/FileCalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/FileStatus.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

namespace {

int Fd(FileHandle file) {
  return static_cast<int>(file);
}

// A descriptor that is closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// A new file beside another, removed again unless it has been renamed over that other file.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& besidePath) : name_(besidePath + ".XXXXXX") {
    fd_ = ::mkostemp(name_.data(), O_CLOEXEC);
    if (fd_ < 0) name_.clear();
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Writes bytes, sets the mode, forces everything to the disk, closes the file and renames
  // it to target. False when any step fails.
  bool Commit(std::string_view bytes, mode_t mode, const std::string& target) {
    if (fd_ < 0 || !WriteAll(fd_, bytes) || ::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) {
      return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(name_.c_str(), target.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  std::string name_;
  int fd_ = -1;
};

// The mode of the file whose content is replaced, or that of a newly created file when there is
// none. A symbolic link's target lends its mode, as its content was read through the link: what
// it kept from other users stays kept.
mode_t ModeFor(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    return status.st_mode & 07777;
  }
  // Reading the mask means setting it; the program has a single thread.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

FileHandle OpenFileToRead(const std::string& name, bool document) {
  if (name.find('\0') != std::string::npos) return kNoFile;
  // Non-blocking for a document, so that a FIFO cannot hang the thread before it is refused.
  const int flags = O_RDONLY | O_CLOEXEC | (document ? O_NONBLOCK : 0);
  int fd;
  do {
    fd = ::open(name.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kNoFile : fd;
}

bool RegularFileStatus(FileHandle file, TFileStatus& status) {
  struct stat info {};
  if (::fstat(Fd(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  status = StatusOf(info);
  return true;
}

bool LastWriteTimeOf(const std::string& name, timespec& last_write) {
  struct stat info {};
  // A zero byte would make the C library look up a shorter, different name.
  if (name.find('\0') != std::string::npos || ::stat(name.c_str(), &info) != 0) return false;
  last_write = info.st_mtim;
  return true;
}

std::int64_t ReadFromFile(FileHandle file, char* buffer, std::int64_t count) {
  ssize_t n;
  do {
    n = ::read(Fd(file), buffer, static_cast<std::size_t>(count));
  } while (n < 0 && errno == EINTR);
  return n;
}

std::int64_t SeekFile(FileHandle file, std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  return ::lseek(Fd(file), offset, whence);
}

std::int64_t FileSizeOf(FileHandle file) {
  struct stat st;
  if (::fstat(Fd(file), &st) < 0) return -1;
  return st.st_size;
}

FileHandle OpenFileToAppend(const std::string& name, int& error) {
  // Never through a symbolic link, which could lead to any file of the user, and never waiting
  // for a FIFO's reader. O_NONBLOCK changes nothing for a regular file's writes.
  UniqueFd file(::open(name.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
  struct stat info {};
  if (!file || ::fstat(file.Get(), &info) != 0) {
    error = errno;
    return kNoFile;
  }
  // A FIFO with a reader, or a device: no file to keep lines in.
  if (!S_ISREG(info.st_mode)) {
    error = ENXIO;
    return kNoFile;
  }
  return file.Release();
}

std::ptrdiff_t WriteToFile(FileHandle file, const char* bytes, std::size_t count, int& error) {
  ssize_t n;
  do {
    n = ::write(Fd(file), bytes, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) error = errno;
  return n;
}

int CloseFile(FileHandle file) {
  return ::close(Fd(file)) == 0 ? 0 : errno;
}

WholeFileRead ReadWholeFile(const std::string& name, std::string& content) {
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) {
    return errno == ENOENT || errno == ENOTDIR ? WholeFileRead::kMissing
                                               : WholeFileRead::kUnreadable;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t count = ::read(file.Get(), chunk, sizeof chunk);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return WholeFileRead::kUnreadable;
    if (count == 0) return WholeFileRead::kRead;
    content.append(chunk, static_cast<std::size_t>(count));
  }
}

bool ReplaceFileContent(const std::string& name, std::string_view content) {
  TemporaryFile temporary(name);
  return temporary.Commit(content, ModeFor(name), name);
}

}  // namespace platform
