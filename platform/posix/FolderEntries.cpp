/*
 * Lists a folder's entries apart from "." and "..", describes each with symbolic links followed,
 * and passes only regular files and folders to a callback; it also tells whether a name is a
 * folder and gives a name's absolute form with links resolved.
 */
#include "platform/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/posix/FileStatus.h"

namespace platform {
namespace {

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// The entry looked at, links followed; none for what is neither a file nor a folder.
std::optional<TFolderEntry> LookAt(int folder, const char* name) {
  struct stat info {};
  // The first look does not follow links and only tells whether the entry is a link; a link is
  // looked at again through to its target, and one whose target is missing is left out.
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  TFolderEntry entry;
  entry.Name = name;
  entry.IsLink = S_ISLNK(info.st_mode);
  if (entry.IsLink && ::fstatat(folder, name, &info, 0) != 0) return std::nullopt;
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return std::nullopt;
  entry.IsFolder = S_ISDIR(info.st_mode);
  entry.Status = StatusOf(info);
  return entry;
}

}  // namespace

bool ForEachFolderEntry(const std::string& folder,
                        const std::function<void(TFolderEntry& entry)>& take) {
  if (folder.find('\0') != std::string::npos) return false;
  std::unique_ptr<DIR, FolderCloser> listing(::opendir(folder.c_str()));
  if (!listing) return false;
  while (const dirent* item = ::readdir(listing.get())) {
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    // Each name is looked up relative to the open listing's descriptor, so the folder path is not
    // resolved again for every entry.
    if (auto entry = LookAt(::dirfd(listing.get()), item->d_name)) take(*entry);
  }
  return true;
}

bool IsFolder(const std::string& name) {
  struct stat info {};
  return name.find('\0') == std::string::npos && ::stat(name.c_str(), &info) == 0 &&
         S_ISDIR(info.st_mode);
}

std::string RealName(const std::string& name) {
  if (name.find('\0') != std::string::npos) return {};
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
  // Empty when the name holds a zero byte or cannot be resolved.
  return real ? std::string(real.get()) : std::string();
}

}  // namespace platform
