/*
 * Makes a fresh folder with mkdtemp under the system's temporary folder and writes files and
 * folders below it. The folder is removed with everything in it when the object goes, and that
 * removal ignores errors.
 */
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testing_support {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "taliven-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string must be writable. path_ is set only when the
  // call succeeds.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path full = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing reports a failed open or a failed write, and either one throws.
  if (!out.flush()) throw std::runtime_error("cannot write " + full.string());
  return full.string();
}

std::string TempFolder::MakeFolder(const std::string& name) const {
  const std::filesystem::path full = std::filesystem::path(path_) / name;
  std::filesystem::create_directories(full);
  return full.string();
}

void SetModificationTime(const std::string& file, std::int64_t seconds) {
  // The access time and the modification time both get the given seconds, with zero nanoseconds.
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot set the time of " + file);
  }
}

}  // namespace testing_support
