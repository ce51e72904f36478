/*
 * Checks how the settings and log file paths are derived from the program's path, how the folder
 * part is split off, and that ProgramFilePath names the running test binary.
 */
#include "platform/ProgramFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace platform {
namespace {

TEST(ProgramFile, SettingsAndLogFileNamesFollowTheProgramFile) {
  struct Case {
    const char* program;
    const char* settings;
    const char* log;
  };
  // The settings name replaces the last extension with "ini" and lowercases the file name only.
  // The log name keeps the case. A leading dot, as in ".hidden", and a dot in a folder name do not
  // start an extension, and "name." loses its empty extension. For example, "/x/.Hidden.conf"
  // gives "/x/.hidden.ini" and "/x/.Hidden.log".
  const Case cases[] = {
      {"/opt/taliven/taliven", "/opt/taliven/taliven.ini", "/opt/taliven/taliven.log"},
      {"/Tools/Server.EXE", "/Tools/server.ini", "/Tools/Server.log"},
      {"/Tools/SERVER.EXE", "/Tools/server.ini", "/Tools/SERVER.log"},
      {"/x/a.b.c", "/x/a.b.ini", "/x/a.b.log"},
      {"/x/.hidden", "/x/.hidden.ini", "/x/.hidden.log"},
      {"/x/.Hidden.conf", "/x/.hidden.ini", "/x/.Hidden.log"},
      {"/x/name.", "/x/name.ini", "/x/name.log"},
      {"/my.dir/Prog", "/my.dir/prog.ini", "/my.dir/Prog.log"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsFilePath(c.program), c.settings) << c.program;
    EXPECT_EQ(LogFilePath(c.program), c.log) << c.program;
  }
}

TEST(ProgramFile, FolderKeepsItsTrailingSlash) {
  // The folder runs up to and including the last slash; a path with no slash gives "".
  EXPECT_EQ(FolderOf("/opt/taliven/taliven"), "/opt/taliven/");
  EXPECT_EQ(FolderOf("/taliven"), "/");
  EXPECT_EQ(FolderOf("taliven"), "");
}

TEST(ProgramFile, PathIsTheRunningExecutable) {
  const std::string path = ProgramFilePath();
  // The comparison is with the canonical path of /proc/self/exe, so symbolic links are resolved.
  EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
}

}  // namespace
}  // namespace platform
