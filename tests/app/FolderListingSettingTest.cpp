// The folder-listing setting of the real window: kept in the settings file, changed by the
// share window's box, and the own files hidden from listings by the rule that refuses them as
// documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/qt/ShareWindow.h"
#include "tests/app/FormFixture.h"

namespace app {
namespace {

class FolderListingSettingTest : public FormFixture {
 protected:
  void ShowWith(const std::string& settings) {
    WriteSettings("[Data]\r\nPort=0\r\n" + settings);
    Show();
    port = form->Form().HttpServer.BoundPort();
  }
  std::string Get(const std::string& path) { return Fetch("GET " + path + " HTTP/1.0\r\n\r\n"); }
  bool Lists(const std::string& path) { return Get(path).starts_with("HTTP/1.0 200 OK\r\n"); }
};

struct TStoredSetting {
  std::string stored;  // the [Data] line in the settings file
  bool on;
  std::string written;  // the line the close writes
};

class StoredSettingTest : public FolderListingSettingTest,
                          public ::testing::WithParamInterface<TStoredSetting> {};

TEST_P(StoredSettingTest, IsReadAtTheFirstShowingAndWrittenAtTheClose) {
  folder.MakeFolder("videos");
  ShowWith(GetParam().stored);
  EXPECT_EQ(form->Form().HttpServer.ListFolders, GetParam().on);
  EXPECT_EQ(Lists("/videos/"), GetParam().on);
  ASSERT_TRUE(form->close());
  // A key already there keeps its place; a new one comes after LogToFile.
  EXPECT_NE(ReadSettings().find("\r\n" + GetParam().written + "\r\n"), std::string::npos)
      << ReadSettings();
}

INSTANTIATE_TEST_SUITE_P(
    Stored, StoredSettingTest,
    ::testing::Values(TStoredSetting{"", false, "ListFolders=0"},
                      TStoredSetting{"ListFolders=0\r\n", false, "ListFolders=0"},
                      TStoredSetting{"ListFolders=1\r\n", true, "ListFolders=1"}));

TEST_F(FolderListingSettingTest, TheShareWindowsBoxTurnsListingsOnAndOff) {
  folder.MakeFolder("videos");
  ShowWith("");
  EXPECT_TRUE(Get("/videos/").starts_with("HTTP/1.0 404 Not Found\r\n"));
  form->PngSpeedButton1->click();
  auto* share = form->findChild<TShareWindow*>();
  ASSERT_NE(share, nullptr);
  EXPECT_FALSE(share->ListFoldersCheckBox->isChecked());

  share->ListFoldersCheckBox->click();
  EXPECT_TRUE(form->Form().HttpServer.ListFolders);
  EXPECT_TRUE(share->ListFoldersCheckBox->isChecked());
  EXPECT_TRUE(Lists("/videos/"));
  ASSERT_TRUE(form->close());
  EXPECT_TRUE(ReadSettings().ends_with("ListFolders=1\r\n"));
}

// Hard links, symbolic links and other spellings of the own files are hidden as the files
// are; a file of that name in another folder is not one of them.
TEST_F(FolderListingSettingTest, OwnFilesAreNeverListedByAnyName) {
  folder.WriteFile("taliven", "program");
  folder.WriteFile("film.mp4", "film");
  ShowWith("ListFolders=1\r\n");
  std::filesystem::create_hard_link(InFolder("taliven.ini"), InFolder("hardlink.txt"));
  std::filesystem::create_symlink(InFolder("taliven"), InFolder("symlink.bin"));
  folder.WriteFile("TALIVEN.INI", "another spelling");
  folder.WriteFile("Taliven.Log. ", "another spelling");
  folder.WriteFile("sub/taliven.ini", "not ours");
  const std::string top = Get("/");
  EXPECT_NE(top.find("href=\"film.mp4\""), std::string::npos) << top;
  EXPECT_NE(top.find("href=\"sub/\""), std::string::npos) << top;
  for (const char* own : {"taliven", "hardlink", "symlink", "TALIVEN", "Taliven"}) {
    EXPECT_EQ(top.find(own), std::string::npos) << own;
  }
  EXPECT_NE(Get("/sub/").find("href=\"taliven.ini\""), std::string::npos);
}

}  // namespace
}  // namespace app
