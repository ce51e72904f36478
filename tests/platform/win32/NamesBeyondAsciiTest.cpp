// The Windows file calls with names beyond ASCII: the program's names are UTF-8 and reach the
// very files that carry those letters, in a folder named with such letters too, whatever the
// system's ANSI code page; a name that is not UTF-8 reaches nothing, not even the file that
// the code page would read it as.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/FileCalls.h"
#include "platform/FileIdentity.h"
#include "platform/PathRules.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

// The bytes of a file, opened by its wide name.
std::string Content(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// café.txt, a Japanese name, a name with letters that code page 1252 lacks.
const std::u8string kNames[] = {u8"café.txt", u8"日本語のメモ.txt", u8"Łódź.txt"};

class NamesBeyondAsciiTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = temp.Path() / u8"Dokumente-文書-Łódź";
    fs::create_directory(folder);
    for (const std::u8string& name : kNames) std::ofstream(folder / name) << Utf8(name);
  }

  testing_support::TempFolder temp;
  fs::path folder;
};

// The faults these tests catch show only where the ANSI code page cannot spell UTF-8's bytes
// as the same letters: scripts/wine-run.sh pins it.
TEST(WineCodePage, IsPinnedTo1252) {
  EXPECT_EQ(GetACP(), 1252u);
}

TEST_F(NamesBeyondAsciiTest, Utf8NamesReachTheirFiles) {
  for (const std::u8string& name : kNames) {
    const std::string utf8 = Utf8(folder / name);
    SCOPED_TRACE(utf8);
    const FileHandle file = OpenFileToRead(utf8, true);
    ASSERT_NE(file, kNoFile);
    TFileStatus status;
    EXPECT_TRUE(RegularFileStatus(file, status));
    CloseFile(file);
    EXPECT_EQ(IdentifyFile(utf8), status.Identity);
    timespec last_write{};
    EXPECT_TRUE(LastWriteTimeOf(utf8, last_write));
    std::string content;
    EXPECT_EQ(ReadWholeFile(utf8, content), WholeFileRead::kRead);
    EXPECT_EQ(content, Utf8(name));
  }
}

TEST_F(NamesBeyondAsciiTest, Utf8NamesMakeAndReplaceTheirFiles) {
  const fs::path record = folder / u8"記録-ŁĄ.txt";
  int error = 0;
  const FileHandle file = OpenFileToAppend(Utf8(record), error);
  ASSERT_NE(file, kNoFile) << error;
  EXPECT_EQ(WriteToFile(file, "line\r\n", 6, error), 6);
  EXPECT_EQ(CloseFile(file), 0);
  EXPECT_EQ(Content(record), "line\r\n");

  const fs::path settings = folder / u8"設定-Ł.ini";
  ASSERT_TRUE(ReplaceFileContent(Utf8(settings), "[Data]\r\nPort=8080\r\n"));
  ASSERT_TRUE(ReplaceFileContent(Utf8(settings), "[Data]\r\nPort=81\r\n"));
  EXPECT_EQ(Content(settings), "[Data]\r\nPort=81\r\n");
}

// In a folder that the code page can spell, beside café.txt, which code page 1252 reads
// "caf\xE9.txt" as; the overlong "\xC0\xAE" would be a dot.
TEST_F(NamesBeyondAsciiTest, NamesThatAreNotUtf8ReachNothing) {
  const fs::path ascii_folder = temp.Path() / "plain";
  fs::create_directory(ascii_folder);
  std::ofstream(ascii_folder / u8"café.txt") << "kept";
  for (const char* bytes : {"caf\xE9.txt", "\xC0\xAE\xC0\xAE", "\xED\xA0\x80.txt"}) {
    const std::string name = Utf8(ascii_folder) + "\\" + bytes;
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenFileToRead(name, true), kNoFile);
    EXPECT_EQ(IdentifyFile(name), std::nullopt);
    timespec last_write{};
    EXPECT_FALSE(LastWriteTimeOf(name, last_write));
    std::string content;
    EXPECT_EQ(ReadWholeFile(name, content), WholeFileRead::kMissing);
    int error = 0;
    EXPECT_EQ(OpenFileToAppend(name, error), kNoFile);
    EXPECT_NE(error, 0);
    EXPECT_FALSE(ReplaceFileContent(name, "x"));
  }
  EXPECT_EQ(Content(ascii_folder / u8"café.txt"), "kept");
  const auto entries =
      std::distance(fs::directory_iterator(ascii_folder), fs::directory_iterator());
  EXPECT_EQ(entries, 1) << "a file was made or a name left behind";
}

TEST_F(NamesBeyondAsciiTest, TheCurrentFolderIsUtf8) {
  const fs::path before = fs::current_path();
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  const std::string current = CurrentFolder();
  SetCurrentDirectoryW(before.c_str());
  EXPECT_EQ(current, Utf8(folder));
}

}  // namespace
}  // namespace platform
