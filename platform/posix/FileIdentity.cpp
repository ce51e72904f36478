#include "platform/FileIdentity.h"

#include <sys/stat.h>

namespace platform {

std::optional<TFileIdentity> IdentifyFile(const std::string& FileName) {
  // A zero byte would make the system look up a shorter, different name.
  if (FileName.find('\0') != std::string::npos) return std::nullopt;
  struct stat info {};
  if (::stat(FileName.c_str(), &info) != 0) return std::nullopt;
  return TFileIdentity{info.st_dev, info.st_ino};
}

}  // namespace platform
