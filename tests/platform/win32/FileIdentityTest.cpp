// The Windows identity of a file: the spellings that Windows gives one file (letter case, the
// short 8.3 name, "/" for "\", a hard link) all lead to it; another file with the same bytes
// does not.
#include "platform/win32/FileIdentity.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {
namespace {

class Win32FileIdentityTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("taliven-identity-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    record = Write("CgiFrm1.txt");
    copy = Write("copy.txt");
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Write(const std::string& name) {
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary) << "20240131 143005 Ann.Smith@10.0.0.7\r\n";
    return path;
  }

  std::filesystem::path folder;
  std::string record;
  std::string copy;
};

TEST_F(Win32FileIdentityTest, EverySpellingOfOneFileGivesItsIdentity) {
  const std::string hard = (folder / "hard.txt").string();
  ASSERT_TRUE(CreateHardLinkA(hard.c_str(), record.c_str(), nullptr));
  char shortName[MAX_PATH];
  ASSERT_GT(GetShortPathNameA(record.c_str(), shortName, MAX_PATH), 0u);
  std::string slashed = record;
  for (char& c : slashed) c = c == '\\' ? '/' : c;

  const std::optional<TFileIdentity> identity = IdentifyFile(record);
  ASSERT_TRUE(identity.has_value());
  for (const std::string& name :
       {hard, (folder / "CGIFRM1.TXT").string(), std::string(shortName), slashed}) {
    EXPECT_EQ(IdentifyFile(name), identity) << name;
  }
  EXPECT_NE(IdentifyFile(copy), identity);
  EXPECT_EQ(IdentifyFile((folder / "missing.txt").string()), std::nullopt);
}

// A file open for reading with writers kept out, as a document being sent is, tells the same
// identity; so does looking it up by name meanwhile.
TEST_F(Win32FileIdentityTest, AnOpenFileTellsTheIdentityOfItsName) {
  HANDLE file = CreateFileA(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(IdentifyOpenFile(file), IdentifyFile(record));
  CloseHandle(file);
}

}  // namespace
}  // namespace platform
