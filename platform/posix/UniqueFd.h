// Owns one file descriptor and closes it when destroyed.
#pragma once

#include <unistd.h>

#include "platform/UniqueHandle.h"

namespace platform {

struct FileDescriptorTraits {
  using Handle = int;
  static constexpr int kNone = -1;
  static void Close(int fd) { ::close(fd); }
};

using UniqueFd = UniqueHandle<FileDescriptorTraits>;

}  // namespace platform
