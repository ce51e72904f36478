// The entries of a folder, each with what one look at it tells.
#pragma once

#include <functional>
#include <string>

#include "platform/FileCalls.h"

namespace platform {

struct TFolderEntry {
  std::string Name;  // as the system writes it (UTF-8 on Windows)
  bool IsFolder = false;
  // A symbolic link (or on Windows a junction or another name-surrogate reparse point): where
  // it leads is to be checked before it is shown or followed.
  bool IsLink = false;
  TFileStatus Status;  // of what the name leads to, links followed
};

// Hands each entry of folder to take, "." and ".." left out, in the system's order, one at a
// time so that a huge folder is never held whole. Only regular files and folders are given: an
// entry whose status cannot be read, a FIFO, a device or a socket is left out, as is on Windows
// a name that has no UTF-8 form. False when the folder cannot be read. One or two status calls
// per entry on Linux (lstat, and stat for a link); one open and one look per entry on Windows,
// where the listing itself tells no identity.
bool ForEachFolderEntry(const std::string& folder,
                        const std::function<void(TFolderEntry& entry)>& take);

// True when name leads to a folder (links followed). One status call.
bool IsFolder(const std::string& name);

// The name with every symbolic link, "." and ".." resolved, as the system sees it; "" when it
// cannot be found. Names compared with each other are both to come from here.
std::string RealName(const std::string& name);

}  // namespace platform
