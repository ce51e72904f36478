#include "platform/FileIdentity.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <algorithm>
#include <array>

namespace platform {

std::optional<TFileIdentity> IdentifyFile(const std::string& FileName) {
  // A zero byte would make the system look up a shorter, different name.
  if (FileName.find('\0') != std::string::npos) return std::nullopt;
  struct stat info {};
  if (::stat(FileName.c_str(), &info) != 0) return std::nullopt;
  return TFileIdentity{info.st_dev, info.st_ino};
}

bool KeepsFileIdentities(const std::string& folder) {
  // ext2 and ext3 share the ext4 number.
  static constexpr std::array<unsigned long, 5> kKeeping{
      EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, F2FS_SUPER_MAGIC};
  if (folder.find('\0') != std::string::npos) return false;
  struct statfs info {};
  if (::statfs(folder.c_str(), &info) != 0) return false;
  const auto type = static_cast<unsigned long>(info.f_type);
  return std::find(kKeeping.begin(), kKeeping.end(), type) != kKeeping.end();
}

}  // namespace platform
