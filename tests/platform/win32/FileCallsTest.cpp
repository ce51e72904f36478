// The Windows file calls that write: the record and log files are plain files only, and the
// settings' new file is made under a name nobody has taken, never over a file or link that is
// there.
#include "platform/FileCalls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace platform {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

std::vector<std::string> SortedNames(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Append(const std::string& name, const std::string& bytes) {
  int error = 0;
  const FileHandle file = OpenFileToAppend(name, error);
  ASSERT_NE(file, kNoFile) << name << ": " << error;
  EXPECT_EQ(WriteToFile(file, bytes.data(), bytes.size(), error),
            static_cast<std::ptrdiff_t>(bytes.size()));
  EXPECT_EQ(CloseFile(file), 0);
}

TEST(Win32FileCalls, AppendsToAPlainFileAndRefusesAFolder) {
  TempFolder folder;
  Append(folder / "CgiFrm1.txt", "one\r\n");
  Append(folder / "CgiFrm1.txt", "two\r\n");
  EXPECT_EQ(ReadWholeFile(folder / "CgiFrm1.txt"), "one\r\ntwo\r\n");
  folder.MakeFolder("taliven.log");
  int error = 0;
  EXPECT_EQ(OpenFileToAppend(folder / "taliven.log", error), kNoFile);
  EXPECT_EQ(error, EACCES);
}

TEST(Win32FileCalls, ReplacingContentNeverWritesAFileBesideIt) {
  TempFolder folder;
  const std::string settings = folder.WriteFile("taliven.ini", "[Data]\r\nPort=80\r\n");
  // Where a fixed name for the new file would lead (a link to any file, seen as a file here).
  const std::string beside = folder.WriteFile("taliven.ini.new", "kept");
  ASSERT_TRUE(ReplaceFileContent(settings, "[Data]\r\nPort=8080\r\n"));
  ASSERT_TRUE(ReplaceFileContent(settings, "[Data]\r\nPort=8081\r\n"));
  EXPECT_EQ(ReadWholeFile(settings), "[Data]\r\nPort=8081\r\n");
  EXPECT_EQ(ReadWholeFile(beside), "kept");
  EXPECT_EQ(SortedNames(folder), (std::vector<std::string>{"taliven.ini", "taliven.ini.new"}));
}

// Makes a symbolic link; false where the system makes none (wine; Windows without the right to
// or developer mode).
bool MakeSymbolicLink(const std::string& link, const std::string& target) {
  CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = GetFileAttributesA(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(Win32FileCalls, NothingIsWrittenWhereALinkLeads) {
  TempFolder folder;
  const std::string profile = folder.WriteFile("profile", "kept");
  const std::string missing = folder / "missing";
  if (!MakeSymbolicLink(folder / "CgiFrm1.txt", profile)) {
    GTEST_SKIP() << "this system makes no symbolic links (wine does not; Windows needs the "
                    "right to or developer mode)";
  }
  ASSERT_TRUE(MakeSymbolicLink(folder / "taliven.log", missing));
  ASSERT_TRUE(MakeSymbolicLink(folder / "taliven.ini", profile));
  for (const char* name : {"CgiFrm1.txt", "taliven.log"}) {
    int error = 0;
    EXPECT_EQ(OpenFileToAppend(folder / name, error), kNoFile) << name;
    EXPECT_EQ(error, EACCES) << name;
  }
  ASSERT_TRUE(ReplaceFileContent(folder / "taliven.ini", "[Data]\r\n"));
  EXPECT_EQ(GetFileAttributesA((folder / "taliven.ini").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT,
            0u);
  EXPECT_EQ(ReadWholeFile(folder / "taliven.ini"), "[Data]\r\n");
  EXPECT_EQ(ReadWholeFile(profile), "kept");
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace platform
