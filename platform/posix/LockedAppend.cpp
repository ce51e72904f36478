#include "platform/LockedAppend.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileCalls.h"
#include "platform/InOutError.h"
#include "platform/posix/UniqueFd.h"

namespace platform {

void AppendLocked(const std::string& path, std::string_view bytes) {
  int error = 0;
  UniqueFd file(static_cast<int>(OpenFileToAppend(path, error)));
  if (!file) throw EInOutError(error);
  // Waiting for another holder would stop every connection with it.
  if (::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) throw EInOutError(errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError(n < 0 ? errno : EIO);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Closing releases the lock; an error it reports may mean that the bytes never arrived.
  if (::close(file.Release()) != 0) throw EInOutError(errno);
}

}  // namespace platform
