// A fresh folder under the system's temporary folder (or another base folder), removed with
// everything in it at the end.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace testing_support {

class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "taliven-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Writes a file below the folder, creating its parent folders, and returns its full name.
  std::string WriteFile(const std::string& relativeName, const std::string& content) const {
    std::filesystem::path name = path_ / relativeName;
    std::filesystem::create_directories(name.parent_path());
    std::ofstream(name, std::ios::binary) << content;
    return name.string();
  }

  // Creates a folder below the folder (and its parents) and returns its full name.
  std::string MakeFolder(const std::string& relativeName) const {
    std::filesystem::path name = path_ / relativeName;
    std::filesystem::create_directories(name);
    return name.string();
  }

 private:
  std::filesystem::path path_;
};

// Sets a file's access and modification times to a Unix time in whole seconds.
inline void SetModificationTime(const std::string& name, std::int64_t seconds) {
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  if (::utimensat(AT_FDCWD, name.c_str(), times, 0) != 0) ADD_FAILURE() << "utimensat " << name;
}

}  // namespace testing_support
