#include "platform/FileIdentity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/FileStream.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

using namespace std::string_literals;

// One file reached by its name, another spelling, a hard link and a symbolic link, beside a copy
// of it and a link that leads nowhere.
class FileIdentityTest : public testing::Test {
 protected:
  void SetUp() override {
    original = folder.WriteFile("sub/record.txt", "line\r\n");
    folder.WriteFile("sub/copy.txt", "line\r\n");
    std::filesystem::create_hard_link(original, folder / "hard.txt");
    std::filesystem::create_symlink("sub/record.txt", folder / "soft.txt");
    std::filesystem::create_symlink("soft.txt", folder / "soft-of-soft.txt");
    std::filesystem::create_symlink("missing.txt", folder / "dangling.txt");
  }

  testing_support::TempFolder folder;
  std::string original;
};

TEST_F(FileIdentityTest, EveryNameOfOneFileGivesItsIdentity) {
  const std::optional<TFileIdentity> identity = IdentifyFile(original);
  ASSERT_TRUE(identity.has_value());
  for (const std::string& name :
       {folder / "hard.txt", folder / "soft.txt", folder / "soft-of-soft.txt",
        folder / "sub//./record.txt", folder / "sub/../sub/record.txt"}) {
    EXPECT_EQ(IdentifyFile(name), identity) << name;
  }
  EXPECT_NE(IdentifyFile(folder / "sub/copy.txt"), identity);
  EXPECT_NE(IdentifyFile(folder / "sub"), identity);
}

TEST_F(FileIdentityTest, NothingByThatNameHasNoIdentity) {
  for (const std::string& name : {folder / "missing.txt", folder / "dangling.txt",
                                  folder / "hard.txt/x", original + "\0.txt"s, ""s}) {
    EXPECT_EQ(IdentifyFile(name), std::nullopt) << name;
  }
}

// The file stream tells the identity of the file it opened, as a name lookup would.
TEST_F(FileIdentityTest, TheOpenedFileTellsTheSameIdentity) {
  TFileStatus status;
  ASSERT_NE(TFileStream::OpenRegularFile(folder / "soft.txt", status), nullptr);
  EXPECT_EQ(status.Identity, IdentifyFile(original));
}

// A file made anew under the same name is another file.
TEST_F(FileIdentityTest, AFileReplacedUnderItsNameIsAnotherFile) {
  const std::optional<TFileIdentity> before = IdentifyFile(original);
  std::filesystem::rename(folder / "sub/copy.txt", original);
  EXPECT_NE(IdentifyFile(original), before);
  EXPECT_EQ(IdentifyFile(folder / "hard.txt"), before);
}

// Identities are remembered only on the disks that keep them: tmpfs does; the kernel's process
// folder, a missing folder and a name the system cannot take give no answer to trust. (The FAT
// and exFAT disks through FUSE are tried by the program's end-to-end test.)
TEST(KeepsFileIdentities, OnlyForFileSystemsThatKeepThem) {
  for (const std::string& folder : {"/proc"s, "/no/such/folder"s, "/tmp\0x"s, ""s}) {
    EXPECT_FALSE(KeepsFileIdentities(folder)) << folder;
  }
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  EXPECT_TRUE(KeepsFileIdentities("/dev/shm"));
}

}  // namespace
}  // namespace platform
