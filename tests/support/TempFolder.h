// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <cstdint>
#include <string>

namespace testing_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // Writes a file (creating its folders) and returns its full name.
  std::string WriteFile(const std::string& name, const std::string& bytes) const;
  // Creates a folder (and its parents) and returns its full name.
  std::string MakeFolder(const std::string& name) const;

 private:
  std::string path_;
};

// Sets a file's modification time, in seconds since 1970 (UTC).
void SetModificationTime(const std::string& file, std::int64_t seconds);

}  // namespace testing_support
