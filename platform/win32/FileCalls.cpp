#include "platform/FileCalls.h"

#include "platform/win32/FileInformation.h"
#include "platform/win32/WideName.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace platform {

namespace {

HANDLE Native(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

FileHandle Handle(HANDLE file) {
  return file == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(file);
}

// The errno value nearest to the thread's last Windows error.
int LastErrno() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

// Whether a file opened without following reparse points is one to write lines to: a disk file,
// no folder, and no link of any kind (symbolic link, junction). A reparse point that is no link
// (a file kept by a cloud or deduplication filter) is the file itself.
bool IsPlainFile(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info) ||
      (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  return !(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
         !IsReparseTagNameSurrogate(info.ReparseTag);
}

// Creates a new file beside name under a name nobody has taken, never opening an existing file
// or link: name and "." and six hexadecimal digits from the process, the clock and a count.
// INVALID_HANDLE_VALUE when no such name could be had.
HANDLE CreateNewFileBeside(const std::string& name, std::string& created) {
  static unsigned count = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const auto mixed = static_cast<unsigned>(GetCurrentProcessId() * 2654435761u) ^
                       static_cast<unsigned>(now.QuadPart) ^ ++count * 40503u;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%06x", mixed & 0xFFFFFFu);
    created = name + suffix;
    const HANDLE file = CreateFileW(WideName(created).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE ||
        (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)) {
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

FileHandle OpenFileToRead(const std::string& name, bool document) {
  // A document is opened so that others may read it but nobody may change it meanwhile.
  const DWORD share = document ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
  return Handle(CreateFileW(WideName(name).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool RegularFileStatus(FileHandle file, TFileStatus& status) {
  BY_HANDLE_FILE_INFORMATION info{};
  // Devices (CON, NUL, COM1) are not disk files; folders do not open without backup semantics.
  if (GetFileType(Native(file)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(Native(file), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  status = StatusOf(info);
  return true;
}

bool LastWriteTimeOf(const std::string& name, timespec& last_write) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(WideName(name).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  last_write = ToTimespec(data.ftLastWriteTime);
  return true;
}

std::int64_t ReadFromFile(FileHandle file, char* buffer, std::int64_t count) {
  DWORD read = 0;
  const auto want = static_cast<DWORD>(std::min<std::int64_t>(count, 1 << 30));
  if (!ReadFile(Native(file), buffer, want, &read, nullptr)) return -1;
  return read;
}

std::int64_t SeekFile(FileHandle file, std::int64_t offset, TSeekOrigin origin) {
  const DWORD method = origin == soBeginning ? FILE_BEGIN
                       : origin == soCurrent ? FILE_CURRENT
                                             : FILE_END;
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(Native(file), distance, &position, method)) return -1;
  return position.QuadPart;
}

std::int64_t FileSizeOf(FileHandle file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(Native(file), &size) ? size.QuadPart : -1;
}

FileHandle OpenFileToAppend(const std::string& name, int& error) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end. A link is opened
  // itself, not followed, and refused.
  const HANDLE file =
      CreateFileW(WideName(name).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastErrno();
  } else if (!IsPlainFile(file)) {
    CloseHandle(file);
    error = EACCES;
    return kNoFile;
  }
  return Handle(file);
}

std::ptrdiff_t WriteToFile(FileHandle file, const char* bytes, std::size_t count, int& error) {
  DWORD written = 0;
  const auto want = static_cast<DWORD>(std::min<std::size_t>(count, 1 << 30));
  if (!WriteFile(Native(file), bytes, want, &written, nullptr)) {
    error = LastErrno();
    return -1;
  }
  return written;
}

int CloseFile(FileHandle file) {
  return CloseHandle(Native(file)) ? 0 : LastErrno();
}

WholeFileRead ReadWholeFile(const std::string& name, std::string& content) {
  const FileHandle file = OpenFileToRead(name, false);
  if (file == kNoFile) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? WholeFileRead::kMissing
               : WholeFileRead::kUnreadable;
  }
  char chunk[4096];
  std::int64_t count;
  while ((count = ReadFromFile(file, chunk, sizeof chunk)) > 0) {
    content.append(chunk, static_cast<std::size_t>(count));
  }
  CloseFile(file);
  return count == 0 ? WholeFileRead::kRead : WholeFileRead::kUnreadable;
}

bool ReplaceFileContent(const std::string& name, std::string_view content) {
  std::string temporary;
  const HANDLE file = CreateNewFileBeside(name, temporary);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = true;
  while (written && !content.empty()) {
    int error = 0;
    const std::ptrdiff_t n =
        WriteToFile(reinterpret_cast<FileHandle>(file), content.data(), content.size(), error);
    written = n > 0;
    if (written) content.remove_prefix(static_cast<std::size_t>(n));
  }
  written = written && FlushFileBuffers(file);
  CloseHandle(file);
  // Replacing in one step keeps the old content when anything before it failed. A link at
  // name is replaced itself, its target never written.
  if (!written || !MoveFileExW(WideName(temporary).c_str(), WideName(name).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(WideName(temporary).c_str());
    return false;
  }
  return true;
}

}  // namespace platform
