// What one status call tells of a file, in the program's own form.
#pragma once

#include <sys/stat.h>

#include "platform/FileCalls.h"

namespace platform {

inline TFileStatus StatusOf(const struct stat& info) {
  TFileStatus status;
  status.Size = info.st_size;
  status.LastWrite = info.st_mtim;
  status.StatusChange = info.st_ctim;
  status.Identity = TFileIdentity{info.st_dev, info.st_ino};
  return status;
}

}  // namespace platform
