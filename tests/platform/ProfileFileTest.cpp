/*
 * Checks ProfileFile, a reader and writer of INI-style settings files. Reads fall back to the
 * given default when the file, section or key is missing; section and key names match in any case,
 * and values are trimmed. Each write rewrites the file at once and keeps every other line, line
 * ending and the file's mode. A new key goes at the end of its section, and a new section goes at
 * the end of the file. Each test gets a fresh TempFolder from the fixture, and FolderEntries lets
 * a test check that a write left no other file behind.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace platform {
using testing_support::ReadWholeFile;
using testing_support::TempFolder;
using testing_support::WriteWholeFile;
namespace {

namespace fs = std::filesystem;

class ProfileFileTest : public ::testing::Test {
 protected:
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  TempFolder folder_;
  // Built from folder_, so folder_ must stay declared above path_: members are initialised in
  // declaration order.
  const std::string path_ = folder_ / "taliven.ini";
};

TEST_F(ProfileFileTest, MissingFileSectionOrKeyGivesTheDefault) {
  const ProfileFile missingFile(path_);
  EXPECT_EQ(missingFile.ReadString("Data", "Port", "80"), "80");
  EXPECT_TRUE(missingFile.ReadBool("Data", "AutoHide", true));
  EXPECT_EQ(missingFile.ReadInteger("Data", "Port", 80), 80);

  WriteWholeFile(path_, "[Other]\r\nPort=1\r\n[Data]\r\nHost=x\r\n");
  const ProfileFile file(path_);
  EXPECT_EQ(file.ReadString("Missing", "Port", "80"), "80");
  EXPECT_EQ(file.ReadString("Data", "Port", "80"), "80");
  EXPECT_FALSE(file.ReadBool("Data", "AutoHide", false));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taliven.ini"});
}

TEST_F(ProfileFileTest, SectionsAndKeysIgnoreCaseAndValuesAreTrimmed) {
  // The key has spaces around it and the value has a tab and spaces after it. In "Url=a=b" only
  // the first '=' splits the key from the value.
  WriteWholeFile(path_, "[data]\r\n  PORT =  8080 \t\r\nEmpty=\r\nUrl=a=b\r\n");
  ProfileFile file(path_);
  EXPECT_EQ(file.ReadString("Data", "Port", "80"), "8080");
  EXPECT_EQ(file.ReadString("DATA", "port", "80"), "8080");
  EXPECT_EQ(file.ReadString("Data", "Empty", "x"), "");
  EXPECT_EQ(file.ReadString("Data", "Url", ""), "a=b");

  // The rewritten line takes the normal "Key=value" form, keeps the file's own spelling "PORT"
  // rather than the written "port", and keeps the lowercase header and the CR LF endings.
  file.WriteString("Data", "port", "81");
  EXPECT_EQ(ReadWholeFile(path_), "[data]\r\nPORT=81\r\nEmpty=\r\nUrl=a=b\r\n");
}

TEST_F(ProfileFileTest, WriteKeepsEveryOtherLineAsItIs) {
  // Mixes LF and CR LF endings, a key before any section, comments starting with ';' and '#',
  // blank lines, a header with spaces inside its brackets, and a last line with no ending.
  const std::string before =
      "; settings of the server\n"
      "Loose=1\n"
      "\n"
      "[Window]\n"
      "Left=10\n"
      "; the port is read at start\r\n"
      "[ Data ]\n"
      "DocDir=/srv/\n"
      "   Port = 80\n"
      "# kept too\n"
      "\n"
      "[Other]\n"
      "Port=1";
  WriteWholeFile(path_, before);
  ProfileFile file(path_);
  // Port loses its leading spaces. AutoHide is new, so it lands after the last non-blank line of
  // Data, before the blank line. Count lands after "Port=1", which first gains the line ending it
  // lacked.
  file.WriteString("Data", "Port", "8080");
  file.WriteBool("Data", "AutoHide", true);
  file.WriteInteger("Other", "Count", -3);
  EXPECT_EQ(ReadWholeFile(path_),
            "; settings of the server\n"
            "Loose=1\n"
            "\n"
            "[Window]\n"
            "Left=10\n"
            "; the port is read at start\r\n"
            "[ Data ]\n"
            "DocDir=/srv/\n"
            "Port=8080\n"
            "# kept too\n"
            "AutoHide=1\n"
            "\n"
            "[Other]\n"
            "Port=1\n"
            "Count=-3\n");
  // Reading the rewritten file through a new ProfileFile shows that an earlier section still
  // parses.
  EXPECT_EQ(ProfileFile(path_).ReadString("Window", "Left", ""), "10");
}

TEST_F(ProfileFileTest, ALastLineEndingInACrKeepsItsValueWhenALineFollows) {
  WriteWholeFile(path_, "[Data]\nDocDir=/srv/\r");
  ProfileFile file(path_);
  // Trimming does not remove a CR, so the value keeps it.
  ASSERT_EQ(file.ReadString("Data", "DocDir", ""), "/srv/\r");
  file.WriteString("Data", "Port", "81");
  EXPECT_EQ(ReadWholeFile(path_), "[Data]\nDocDir=/srv/\r\r\nPort=81\n");
  EXPECT_EQ(ProfileFile(path_).ReadString("Data", "DocDir", ""), "/srv/\r");
}

TEST_F(ProfileFileTest, FirstWriteCreatesFileAndSectionWithKeysInWrittenOrder) {
  ProfileFile file(path_);
  // The file does not exist yet, so the first write creates it with a "[Data]" header and CR LF
  // endings, and each later key follows the one before it.
  file.WriteString("Data", "DocDir", "/srv/www/");
  file.WriteString("Data", "DefaultDoc", "index.htm");
  file.WriteString("Data", "Port", "8080");
  file.WriteInteger("Data", "DisplayHeader", 0);
  file.WriteInteger("Data", "LogToFile", 0);
  EXPECT_EQ(ReadWholeFile(path_),
            "[Data]\r\nDocDir=/srv/www/\r\nDefaultDoc=index.htm\r\nPort=8080\r\n"
            "DisplayHeader=0\r\nLogToFile=0\r\n");

  // A new section in an existing file follows a blank line, and false is written as 0.
  ProfileFile(path_).WriteBool("Window", "Visible", false);
  EXPECT_EQ(ReadWholeFile(path_),
            "[Data]\r\nDocDir=/srv/www/\r\nDefaultDoc=index.htm\r\nPort=8080\r\n"
            "DisplayHeader=0\r\nLogToFile=0\r\n\r\n[Window]\r\nVisible=0\r\n");
  // No temporary or backup file is left beside the settings file.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"taliven.ini"});
}

TEST_F(ProfileFileTest, EachWriteReachesTheFileAtOnce) {
  ProfileFile writer(path_);
  writer.WriteString("Data", "Port", "8080");
  // A separate ProfileFile sees each write at once, so nothing waits for the writer to be
  // destroyed.
  EXPECT_EQ(ProfileFile(path_).ReadString("Data", "Port", "80"), "8080");
  writer.WriteString("Data", "Port", "8081");
  EXPECT_EQ(ProfileFile(path_).ReadString("Data", "Port", "80"), "8081");
}

TEST_F(ProfileFileTest, BooleanIsReadAsAnInteger) {
  // Each case gives the expected result for a false default and for a true default. Text that
  // reads as a nonzero number gives true, zero gives false, and text that is not a number gives
  // the default. "0x10", "$0" and "$FFFFFFFF" show that both hex prefixes are accepted, while "1x"
  // is not a number.
  struct Case {
    const char* text;
    bool withDefaultFalse;
    bool withDefaultTrue;
  };
  // Values are trimmed before they are converted, so "1 " reads as "1".
  const Case cases[] = {
      {"1", true, true},    {"0", false, false},  {"2", true, true},    {"-1", true, true},
      {"0x10", true, true}, {"$0", false, false}, {"abc", false, true}, {"", false, true},
      {" 1", true, true},   {"1 ", true, true},   {"1x", false, true},  {"$FFFFFFFF", true, true},
  };
  for (const Case& c : cases) {
    // Each case writes the file afresh and reads it through a new ProfileFile, so no case sees the
    // state of another.
    WriteWholeFile(path_, std::string("[Data]\r\nAutoHide=") + c.text + "\r\n");
    const ProfileFile file(path_);
    EXPECT_EQ(file.ReadBool("Data", "AutoHide", false), c.withDefaultFalse) << c.text;
    EXPECT_EQ(file.ReadBool("Data", "AutoHide", true), c.withDefaultTrue) << c.text;
  }
}

TEST_F(ProfileFileTest, FailedWriteNamesThePath) {
  // Two ways to fail: the parent folder does not exist, or a folder sits at the file's path.
  const std::string inMissingFolder = folder_ / "missing/taliven.ini";
  const std::string folderInTheWay = folder_ / "folder.ini";
  fs::create_directory(folderInTheWay);
  for (const std::string& path : {inMissingFolder, folderInTheWay}) {
    ProfileFile file(path);
    try {
      file.WriteString("Data", "Port", "80");
      ADD_FAILURE() << "no error for " << path;
    } catch (const EIniFileException& e) {
      // The message is exactly "Unable to write to " followed by the path as given.
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
  }
  // A failed write creates neither the missing folder nor any file.
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"folder.ini"});
}

TEST_F(ProfileFileTest, UnreadableFileIsNotOverwritten) {
  // Permission bits do not stop root, so mode 0200 would not make the file unreadable.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteWholeFile(path_, "[Data]\r\nPort=8080\r\n");
  ::chmod(path_.c_str(), 0200);
  // With mode 0200 the file can be written but not read, so a write that cannot read the current
  // content must throw rather than replace the file with the new key alone.
  ProfileFile file(path_);
  EXPECT_THROW(file.WriteString("Data", "AutoHide", "1"), EIniFileException);
  ::chmod(path_.c_str(), 0600);
  // Gives back read permission so the content can be checked.
  EXPECT_EQ(ReadWholeFile(path_), "[Data]\r\nPort=8080\r\n");
}

TEST_F(ProfileFileTest, WriteKeepsTheFileMode) {
  WriteWholeFile(path_, "[Data]\r\nPort=80\r\n");
  ::chmod(path_.c_str(), 0604);
  ProfileFile(path_).WriteString("Data", "Port", "8080");
  EXPECT_EQ(ReadWholeFile(path_), "[Data]\r\nPort=8080\r\n");
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604u);
}

// A link in the settings file's place is read through, then replaced by a file of its own,
// which keeps what the link's target kept from other users; the target is never written, nor
// created when missing.
TEST_F(ProfileFileTest, WriteReplacesALinkAndNeverItsTarget) {
  const std::string target = folder_ / "profile";
  // The first line is not a key or a section, so the copy shows it carries over lines of any kind.
  WriteWholeFile(target, "echo hello\n[Data]\nPort=80\n");
  ::chmod(target.c_str(), 0600);
  fs::create_symlink(target, path_);
  ProfileFile(path_).WriteString("Data", "Port", "8080");
  // After the write, path_ is a regular file of its own. The target keeps its old content, and the
  // new file takes the target's mode 0600.
  ASSERT_FALSE(fs::is_symlink(path_));
  EXPECT_EQ(ReadWholeFile(path_), "echo hello\n[Data]\nPort=8080\n");
  EXPECT_EQ(ReadWholeFile(target), "echo hello\n[Data]\nPort=80\n");
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);

  fs::remove(path_);
  // A dangling link: the write replaces it with a new file holding only the written key, and never
  // creates "missing".
  fs::create_symlink(folder_ / "missing", path_);
  ProfileFile(path_).WriteString("Data", "Port", "8080");
  ASSERT_FALSE(fs::is_symlink(path_));
  EXPECT_EQ(ReadWholeFile(path_), "[Data]\r\nPort=8080\r\n");
  std::vector<std::string> names = FolderEntries();
  // Directory order is unspecified, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"profile", "taliven.ini"}));
}

TEST_F(ProfileFileTest, LineBreakInAWrittenValueCannotAddLines) {
  ProfileFile file(path_);
  // A value is cut at its first CR or LF and the rest is dropped, so no "[Other]" line can be
  // injected. "8080" and "/srv/" are all that remain of the two values.
  file.WriteString("Data", "Port", "8080\r\n[Other]\r\nKey=1");
  file.WriteString("Data", "DocDir", "/srv/\nx");
  EXPECT_EQ(ReadWholeFile(path_), "[Data]\r\nPort=8080\r\nDocDir=/srv/\r\n");
}

}  // namespace
}  // namespace platform
