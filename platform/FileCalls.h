// The file system calls of the platform layer, one backend per system. Names are byte strings:
// on Linux handed to the system as they are; on Windows UTF-8, handed to the wide calls as
// UTF-16, so that a name that is not UTF-8 names no file. Error codes are errno values on both
// systems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/FileIdentity.h"
#include "platform/Stream.h"

namespace platform {

// What one look at an opened file tells.
struct TFileStatus {
  std::int64_t Size = 0;
  timespec LastWrite{};  // UTC
  // UTC: the last change of the file's names, links, attributes or content (creating it,
  // linking or renaming it included). Zero when unknown: on Windows it is not asked for, as
  // FAT volumes keep no such time.
  timespec StatusChange{};
  TFileIdentity Identity;  // of the very file opened
};

// An open file: a descriptor on Linux, a HANDLE on Windows.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Opens an existing file for reading. For a document: opening never waits (a FIFO on Linux),
// and on Windows other readers are allowed but writers refused while it is open. kNoFile when
// it cannot be opened; a name holding a zero byte names no file.
FileHandle OpenFileToRead(const std::string& name, bool document);
// The status of an open regular file; false for anything else (a folder, a FIFO, a device) or
// when the system does not tell.
bool RegularFileStatus(FileHandle file, TFileStatus& status);
// The last write (UTC) of the entry name, folders included; false when there is none.
bool LastWriteTimeOf(const std::string& name, timespec& last_write);
// One read: the count read (0 at the end), or -1.
std::int64_t ReadFromFile(FileHandle file, char* buffer, std::int64_t count);
// Moves the file position; the new position, or -1 (nothing moved).
std::int64_t SeekFile(FileHandle file, std::int64_t offset, TSeekOrigin origin);
std::int64_t FileSizeOf(FileHandle file);

// Opens name for appending, creating it (mode 0644 on Linux) when missing; other programs may
// read it meanwhile. Only a regular file is opened: a symbolic link (or on Windows a junction)
// is refused, never followed, and a FIFO or device refused without waiting. kNoFile with error
// set when it cannot be opened or is refused.
FileHandle OpenFileToAppend(const std::string& name, int& error);
// Writes some of bytes: the count written, or -1 with error set.
std::ptrdiff_t WriteToFile(FileHandle file, const char* bytes, std::size_t count, int& error);
// Closes the file; 0, or the error of the close.
int CloseFile(FileHandle file);

enum class WholeFileRead { kRead, kMissing, kUnreadable };
// Reads a whole file; a missing file (or folder) is kMissing.
WholeFileRead ReadWholeFile(const std::string& name, std::string& content);
// Replaces the content of name so that a failure at any point leaves the old content: a new
// file beside it, under a name nobody has taken, written, forced to the disk and renamed over
// it. A symbolic link at name is replaced by that file, its target never written; the replaced
// file's permissions are kept. False when it fails.
bool ReplaceFileContent(const std::string& name, std::string_view content);

}  // namespace platform
