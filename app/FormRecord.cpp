#include "app/FormRecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/InOutError.h"
#include "platform/UniqueFd.h"

namespace app {

namespace {

// Appends a name with its line breaks written as escapes.
void AppendOnOneLine(std::string& out, std::string_view name) {
  for (char c : name) {
    if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string FormRecordLine(const platform::LocalDateTime& when, std::string_view first,
                           std::string_view last, std::string_view address) {
  std::string line = platform::FormatDateTime("YYYYMMDD HHNNSS ", when);
  AppendOnOneLine(line, first);
  line += '.';
  AppendOnOneLine(line, last);
  line += '@';
  line += address;
  line += "\r\n";
  return line;
}

void AppendToRecordFile(const std::string& path, std::string_view bytes) {
  // Non-blocking: a FIFO put in the file's place must not stop the server's only thread.
  platform::UniqueFd file(
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
  if (!file) throw platform::EInOutError(errno);
  // Waiting for another holder would stop every connection with it.
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) throw platform::EInOutError(errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw platform::EInOutError(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Closing releases the lock; an error it reports may mean that the bytes never arrived.
  if (::close(file.Release()) != 0) throw platform::EInOutError(errno);
}

}  // namespace app
