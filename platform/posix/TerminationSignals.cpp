/*
 * Turns SIGINT, SIGTERM and SIGHUP into bytes on a non-blocking pipe. The handler writes the
 * signal number, and Take() drains the pipe and returns the first number read, or 0 when none
 * waited. The constructor installs the handler and keeps the previous actions, which the
 * destructor restores before closing both ends; write_fd and previous live at file level and are
 * shared by every instance.
 */
#include "platform/TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
int write_fd = -1;
struct sigaction previous[std::size(kSignals)];

// Async-signal-safe: one byte per signal into the pipe; a full pipe already says enough.
extern "C" void OnTerminationSignal(int signo) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] ssize_t n = write(write_fd, &byte, 1);
  errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
  }
  read_fd_ = fds[0];
  write_fd = fds[1];
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls interrupted by these signals resume instead of failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previous[i]);
  }
}

TerminationSignals::~TerminationSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &previous[i], nullptr);
  }
  close(write_fd);
  write_fd = -1;
  close(read_fd_);
}

int TerminationSignals::Take() {
  int first = 0;
  unsigned char byte;
  ssize_t n;
  while ((n = read(read_fd_, &byte, 1)) == 1 || (n < 0 && errno == EINTR)) {
    if (n == 1 && first == 0) first = byte;
  }
  return first;
}

}  // namespace platform
