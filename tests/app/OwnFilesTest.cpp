// The program's own files recognised by identity, remembered between looks.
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
  EXPECT_FALSE(own.Contains(StatusOf(document)));
  EXPECT_TRUE(own.Contains(StatusOf(program)));
  EXPECT_TRUE(own.Contains(StatusOf(folder / "settings-alias.txt")));
  EXPECT_FALSE(own.Contains(StatusOf(folder / "old-alias.txt")));
  std::this_thread::sleep_for(kMargin * 4);

  // Renamed onto an own name: the record file is made, the settings file written anew.
  std::filesystem::rename(folder / "old.txt", record);
  std::filesystem::rename(folder / "new.ini", settings);
  EXPECT_TRUE(own.Contains(StatusOf(folder / "old-alias.txt")));
  EXPECT_TRUE(own.Contains(StatusOf(folder / "new-alias.txt")));
  EXPECT_FALSE(own.Contains(StatusOf(document)));
  // The replaced settings file is a document now.
  EXPECT_FALSE(own.Contains(StatusOf(folder / "settings-alias.txt")));
}

}  // namespace
}  // namespace app
