/*
 * Returns the running program's own path by reading the /proc/self/exe link; any failure throws
 * EInOutError carrying the errno value.
 */
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "platform/InOutError.h"
#include "platform/ProgramFile.h"

namespace platform {

std::string ProgramFilePath() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length < 0) throw EInOutError(errno);
  // A result that fills the whole buffer may have been cut short.
  if (static_cast<std::size_t>(length) == sizeof path) throw EInOutError(ENAMETOOLONG);
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace platform
