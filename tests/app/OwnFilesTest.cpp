// The program's own files recognised by identity, remembered between looks or looked up for
// every document.
#include "app/OwnFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/FileStream.h"
#include "tests/support/TempFolder.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;

constexpr std::chrono::milliseconds kMargin{50};

// What the engine tells about a document it has opened.
platform::TFileStatus StatusOf(const std::string& name) {
  platform::TFileStatus status;
  EXPECT_NE(platform::TFileStream::OpenRegularFile(name, status), nullptr) << name;
  return status;
}

// Every way a file can come to be one of the own files after the last look is seen at once,
// through any other name of it; files older than the last look are judged from memory.
TEST(OwnFiles, AFileThatBecomesOneAfterTheLastLookIsKnownThroughEveryName) {
  TempFolder folder;
  const std::string program = folder.WriteFile("prog", "program");
  const std::string settings = folder.WriteFile("set.ini", "[Data]");
  const std::string record = folder / "rec.txt";
  const std::string document = folder.WriteFile("doc.txt", "document");
  folder.WriteFile("old.txt", "an old file");
  std::filesystem::create_hard_link(folder / "old.txt", folder / "old-alias.txt");
  folder.WriteFile("new.ini", "[Data]\r\nPort=81");
  std::filesystem::create_hard_link(folder / "new.ini", folder / "new-alias.txt");
  std::filesystem::create_hard_link(settings, folder / "settings-alias.txt");
  std::this_thread::sleep_for(kMargin * 4);  // every file older than the margin

  TOwnFiles own(kMargin);
  own.SetNames({program, settings, record});
  own.SetLookUp(olWhenChanged);
  const auto contains = [&own](const std::string& name) {
    return own.Contains(name, StatusOf(name));
  };
  EXPECT_FALSE(contains(document));
  EXPECT_TRUE(contains(program));
  EXPECT_TRUE(contains(folder / "settings-alias.txt"));
  EXPECT_FALSE(contains(folder / "old-alias.txt"));
  std::this_thread::sleep_for(kMargin * 4);

  // Renamed onto an own name: the record file is made, the settings file written anew.
  std::filesystem::rename(folder / "old.txt", record);
  std::filesystem::rename(folder / "new.ini", settings);
  EXPECT_TRUE(contains(folder / "old-alias.txt"));
  EXPECT_TRUE(contains(folder / "new-alias.txt"));
  EXPECT_FALSE(contains(document));
  // The replaced settings file is a document now.
  EXPECT_FALSE(contains(folder / "settings-alias.txt"));
}

// Where the disk cannot be trusted, an own file is known whatever its status time says: one
// whose identity is new while its time is old (the kernel forgot it and gave it a new inode
// number; its times come from a server whose clock is behind).
TEST(OwnFiles, LookedUpForEveryDocumentAFileIsKnownWhateverItsStatusTime) {
  TempFolder folder;
  const std::string settings = folder.WriteFile("set.ini", "[Data]");
  const std::string document = folder.WriteFile("doc.txt", "document");
  TOwnFiles own(kMargin);
  own.SetNames({settings});
  own.SetLookUp(olEveryDocument);
  ASSERT_FALSE(own.Contains(document, StatusOf(document)));  // a first look
  folder.WriteFile("new.ini", "[Data]\r\nPort=81");
  std::filesystem::rename(folder / "new.ini", settings);
  std::filesystem::create_hard_link(settings, folder / "alias.txt");
  platform::TFileStatus status = StatusOf(folder / "alias.txt");
  status.StatusChange.tv_sec -= 3600;
  EXPECT_TRUE(own.Contains(folder / "alias.txt", status));
  EXPECT_FALSE(own.Contains(document, StatusOf(document)));
}

}  // namespace
}  // namespace app
