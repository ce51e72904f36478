// Lowers the size to which this process may write files, so that a write to a regular file fails
// with "File too large" on any file system and for root too. Restores the limit and the signal
// that such a write raises when it goes.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace testing_support {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The write is to fail, not to end the process.
    previous_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered{};
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) ADD_FAILURE() << "no file size limit to read";
    lowered = saved_;
    lowered.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) ADD_FAILURE() << "file size limit not set";
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_signal_)(int) = nullptr;
};

}  // namespace testing_support
