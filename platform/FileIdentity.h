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

}  // namespace platform
