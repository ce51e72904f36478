/*
 * Sets only the modification time through utimensat and leaves the access time alone. A failure is
 * recorded as a non-fatal test failure, with errno's text.
 */
#include "tests/support/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace testing_support {

void SetModificationTime(const std::string& name, const timespec& when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};  // access time left alone
  if (utimensat(AT_FDCWD, name.c_str(), times, 0) != 0) {
    ADD_FAILURE() << "setting the time of " << name << ": " << std::strerror(errno);
  }
}

}  // namespace testing_support
