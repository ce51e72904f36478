// What a file is, whatever name reaches it: hard links, symbolic links and other spellings of
// one file share its identity.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Device and inode number on Linux; volume serial number and file index on Windows.
struct TFileIdentity {
  std::uint64_t Volume = 0;
  std::uint64_t Index = 0;
  friend bool operator==(const TFileIdentity&, const TFileIdentity&) = default;
};

// The identity of the file that a name leads to (symbolic links followed); none when nothing
// can be found by that name. One system call (stat on Linux), no file is opened there.
std::optional<TFileIdentity> IdentifyFile(const std::string& FileName);

// True when the file system that holds `folder` may be trusted to keep what a name leads to,
// so that identities looked up once may be remembered: each file keeps its identity while it
// exists, and every new name it gets stamps its status time from this machine's clock. Only
// ext2/3/4, xfs, btrfs, tmpfs and f2fs on Linux. Not FAT, exFAT or NTFS (some give each
// spelling of a name, or each look after the kernel forgot the file, an identity of its own),
// nor FUSE, network shares, overlays or any other; false when the system does not tell, and
// always on Windows. One system call (statfs on Linux).
bool KeepsFileIdentities(const std::string& folder);

}  // namespace platform
