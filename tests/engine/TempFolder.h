// A fresh folder under the system's temporary folder (or another base folder), removed with
// everything in it at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace engine::test {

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

  // Writes a file below the folder (its parent folders must exist) and returns its full name.
  std::string WriteFile(const std::string& relativeName, const std::string& content) const {
    std::filesystem::path name = path_ / relativeName;
    std::ofstream(name, std::ios::binary) << content;
    return name.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::test
