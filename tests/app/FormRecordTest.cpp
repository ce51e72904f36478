// The record line and the append to the record file, without the window.
#include "app/FormRecord.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/InOutError.h"
#include "platform/posix/UniqueFd.h"
#include "tests/support/TempFolder.h"
#include "tests/support/posix/FileSizeLimit.h"

namespace app {
namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

TEST(FormRecordLine, DateTimeNamesAndAddressOnOneLine) {
  const platform::LocalDateTime when{2024, 1, 31, 9, 4, 2};
  struct Case {
    const char* first;
    const char* last;
    const char* line;
  };
  const Case cases[] = {
      {"John", "Smith", "20240131 090402 John.Smith@10.0.0.7\r\n"},
      {"", "Smith", "20240131 090402 .Smith@10.0.0.7\r\n"},
      {"", "", "20240131 090402 .@10.0.0.7\r\n"},
      // Written as decoded: no HTML escaping in the file.
      {"<b>", "A&B \"x\"", "20240131 090402 <b>.A&B \"x\"@10.0.0.7\r\n"},
      {"Zo\xC3\xAB", "%41", "20240131 090402 Zo\xC3\xAB.%41@10.0.0.7\r\n"},
      // A line break would let a name forge a record of its own.
      {"Ann\r\n20240101 000000 Eve", "X\n",
       "20240131 090402 Ann%0D%0A20240101 000000 Eve.X%0A@10.0.0.7\r\n"},
      {"a\rb", "\n", "20240131 090402 a%0Db.%0A@10.0.0.7\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormRecordLine(when, c.first, c.last, "10.0.0.7"), c.line) << c.first;
  }
}

TEST(FormRecordLine, KeepsZeroBytesAndPadsTheDate) {
  const std::string first("a\0b", 3);
  EXPECT_EQ(FormRecordLine({2005, 12, 1, 23, 59, 9}, first, "", "1.2.3.4"),
            std::string("20051201 235909 a\0b.@1.2.3.4\r\n", 30));
}

class AppendToRecordFileTest : public ::testing::Test {
 protected:
  TempFolder folder;
  const std::string path = folder / "CgiFrm1.txt";
};

TEST_F(AppendToRecordFileTest, CreatesTheFileWithMode0644) {
  const mode_t saved = ::umask(0);
  AppendToRecordFile(path, "one\r\n");
  ::umask(saved);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadWholeFile(path), "one\r\n");
}

TEST_F(AppendToRecordFileTest, AppendsAfterWhatIsThere) {
  folder.WriteFile("CgiFrm1.txt", "kept, no line end");
  AppendToRecordFile(path, "two\r\n");
  AppendToRecordFile(path, "three\r\n");
  EXPECT_EQ(ReadWholeFile(path), "kept, no line endtwo\r\nthree\r\n");
}

// The error's text, or "" when the append succeeds.
std::string AppendError(const std::string& path, std::string_view bytes) {
  try {
    AppendToRecordFile(path, bytes);
  } catch (const platform::EInOutError& e) {
    return e.what();
  }
  return "";
}

TEST_F(AppendToRecordFileTest, ReportsEveryFailure) {
  folder.MakeFolder("CgiFrm1.txt");
  EXPECT_EQ(AppendError(path, "x\r\n"), "Is a directory");
  EXPECT_EQ(AppendError(folder / "missing/CgiFrm1.txt", "x\r\n"), "No such file or directory");
  {
    // A write that fails, as on a full disk.
    const testing_support::FileSizeLimit nothingMore(0);
    EXPECT_EQ(AppendError(folder / "full.txt", "x\r\n"), "File too large");
  }
  // A FIFO without a reader is refused at once instead of stopping the thread; a device, or a
  // FIFO with a reader, is no file to keep records in.
  const std::string fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(AppendError(fifo, "x\r\n"), "No such device or address");
  const platform::UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  EXPECT_EQ(AppendError(fifo, "x\r\n"), "No such device or address");
  char byte;
  EXPECT_EQ(::read(reader.Get(), &byte, 1), 0);
  EXPECT_EQ(AppendError("/dev/null", "x\r\n"), "No such device or address");
}

// A record file planted as a link, to a file of the user or to none: what a visitor sends
// never reaches where it leads.
TEST_F(AppendToRecordFileTest, NeverWritesThroughALink) {
  const std::string profile = folder.WriteFile("profile", "echo hello\n");
  for (const std::string& leadsTo : {profile, folder / "missing"}) {
    ASSERT_EQ(::symlink(leadsTo.c_str(), path.c_str()), 0);
    EXPECT_EQ(AppendError(path, "x;echo INJECTED;#\r\n"), "Too many levels of symbolic links");
    ASSERT_EQ(::unlink(path.c_str()), 0);
  }
  EXPECT_EQ(ReadWholeFile(profile), "echo hello\n");
  EXPECT_NE(::access((folder / "missing").c_str(), F_OK), 0);
}

TEST_F(AppendToRecordFileTest, HoldsAnExclusiveLockWhileWriting) {
  folder.WriteFile("CgiFrm1.txt", "first\r\n");
  {
    // Another holder of the lock: the record is refused at once, the file left as it was.
    const platform::UniqueFd other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(other.Get(), LOCK_EX), 0);
    EXPECT_EQ(AppendError(path, "second\r\n"), "Resource temporarily unavailable");
    EXPECT_EQ(ReadWholeFile(path), "first\r\n");
  }
  // The lock ends with the append: another holder can take it at once.
  EXPECT_EQ(AppendError(path, "second\r\n"), "");
  const platform::UniqueFd after(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(::flock(after.Get(), LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(ReadWholeFile(path), "first\r\nsecond\r\n");
}

}  // namespace
}  // namespace app
