// A fresh folder under the system's temporary folder (or another base folder), removed with
// everything in it at the end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace testing_support {

class TempFolder {
 public:
  explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    // A name nobody has taken: made here, so that no other process can have it too.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto name = base / ("taliven-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(name, error)) path_ = name;
    }
    if (path_.empty()) ADD_FAILURE() << "no temporary folder could be made in " << base;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The full name of name inside the folder.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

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

// The whole content of a file; "" when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Sets a file's modification time to a Unix time in whole seconds.
inline void SetModificationTime(const std::string& name, std::int64_t seconds) {
  const std::chrono::sys_seconds when{std::chrono::seconds(seconds)};
  std::error_code error;
  std::filesystem::last_write_time(name, std::chrono::file_clock::from_sys(when), error);
  if (error) ADD_FAILURE() << "setting the time of " << name << ": " << error.message();
}

}  // namespace testing_support
