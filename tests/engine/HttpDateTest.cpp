/*
 * Checks three date helpers. HttpDateText formats a TDateTime (days since 30 December 1899, with
 * the fraction giving the time of day) as day name, date and time, or gives empty text when it
 * cannot. UnixTimeToDateTime turns seconds and nanoseconds since 1970 into that day count.
 * FileLastWriteDate reads a file's modification time. The file tests first set a time with
 * utimensat and confirm it was kept, then read it back.
 */
#include "engine/HttpDate.h"

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>

namespace engine {
namespace {

// One second as a fraction of a day, so 86400 * kSecond is one whole day.
constexpr double kSecond = 1.0 / 86400;

TEST(HttpDateText, ShowsDayNameDateAndPaddedTime) {
  // Day 36526 is 1 January 2000, and the 0.5 adds 12 hours; day 2 is 1 January 1900 because day 0
  // is 30 December 1899.
  const std::pair<TDateTime, std::string> cases[] = {
      {36526.5, "Sat, 01 Jan 2000 12:00:00"},
      {36526 + (12 * 3600 + 34 * 60 + 56) * kSecond, "Sat, 01 Jan 2000 12:34:56"},
      {36927 + (1 * 3600 + 2 * 60 + 3) * kSecond, "Mon, 05 Feb 2001 01:02:03"},
      {36585 + 59 * kSecond, "Tue, 29 Feb 2000 00:00:59"},
      {0, "Sat, 30 Dec 1899 00:00:00"},
      {2, "Mon, 01 Jan 1900 00:00:00"},
      {25569, "Thu, 01 Jan 1970 00:00:00"},
      // Milliseconds are rounded, then dropped; rounding may carry into the next day.
      {36526 + 1.4999 * kSecond, "Sat, 01 Jan 2000 00:00:01"},
      {36526 + 86399.9999 * kSecond, "Sun, 02 Jan 2000 00:00:00"},
      // Before day 0 the fraction still counts forward from midnight.
      {-1.25, "Fri, 29 Dec 1899 06:00:00"},
      {-0.5, "Sat, 30 Dec 1899 12:00:00"},
      {-693593, "Mon, 01 Jan 0001 00:00:00"},
      {2958465 + 86399 * kSecond, "Fri, 31 Dec 9999 23:59:59"},
  };
  // The value is streamed so that a failing case names its input.
  for (const auto& [value, text] : cases) EXPECT_EQ(HttpDateText(value), text) << value;
}

TEST(HttpDateText, ValuesNoDateTextCanShowGiveEmptyText) {
  // Day 2958466 is the first day after 31 December 9999, and -693594.5 truncates to a day before 1
  // January 0001; the second entry rounds up into day 2958466.
  const TDateTime values[] = {
      2958466,
      2958465 + 86399.9999 * kSecond,
      -693594.5,
      1e300,
      -1e300,
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (TDateTime value : values) EXPECT_EQ(HttpDateText(value), "") << value;
}

TEST(UnixTimeToDateTime, CountsDaysFrom1899) {
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(0, 0), 25569);
  // 946728000 seconds is 10957 days plus 43200 seconds, so 25569 + 10957 = 36526, plus half a day.
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(946728000, 0), 36526.5);
  // One second before 1970 lands on day 25568 at 23:59:59.
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(-1, 0), 25568 + 86399 * kSecond);
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(0, 500000000), 25569 + 0.5 * kSecond);
  // 29 December 1899, 06:00 UTC.
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(-2209161600 - 18 * 3600, 0), -1.25);
  EXPECT_EQ(HttpDateText(UnixTimeToDateTime(-62135596800, 0)), "Mon, 01 Jan 0001 00:00:00");
}

TEST(UnixTimeToDateTime, ExtremeTimesStayDefined) {
  for (std::int64_t seconds :
       {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
    // Adding almost a full extra second at either int64 end must still give a finite value; it
    // lies far past year 9999, so the text is empty.
    TDateTime value = UnixTimeToDateTime(seconds, 999999999);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_EQ(HttpDateText(value), "");
  }
}

class FileLastWriteDateTest : public testing::Test {
 protected:
  // Sets the modification time of `name` and tells whether the file system kept it exactly.
  static bool SetModificationTime(const std::string& name, std::int64_t seconds, long nanos,
                                  int flags = 0) {
    // UTIME_OMIT leaves the access time as it is; only the second entry, the modification time, is
    // set.
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanos}};
    struct stat info {};
    // Reading the time back with lstat catches file systems that round or clamp it, so callers can
    // skip instead of testing a wrong value.
    return ::utimensat(AT_FDCWD, name.c_str(), times, flags) == 0 &&
           ::lstat(name.c_str(), &info) == 0 && info.st_mtim.tv_sec == seconds &&
           info.st_mtim.tv_nsec == nanos;
  }

  testing_support::TempFolder folder_;
};

TEST_F(FileLastWriteDateTest, GivesTheModificationTimeInUtc) {
  std::string file = folder_.WriteFile("a.txt", "hello");
  ASSERT_TRUE(SetModificationTime(file, 946730096, 250000000));
  TDateTime date = FileLastWriteDate(file);
  // The 0.25 s fraction is gone, so the result equals the whole-second conversion.
  EXPECT_DOUBLE_EQ(date, UnixTimeToDateTime(946730096, 0));
  EXPECT_EQ(HttpDateText(date), "Sat, 01 Jan 2000 12:34:56");
}

// The fraction of a second is dropped, never rounded up into the next second (or day).
TEST_F(FileLastWriteDateTest, ShowsTheWholeSecondsOfTheFileTime) {
  std::string file = folder_.WriteFile("a.txt", "hello");
  // Rounding 0.9996 s up would give midnight on 2 January.
  ASSERT_TRUE(SetModificationTime(file, 946771199, 999600000));  // 2000-01-01 23:59:59.9996
  EXPECT_EQ(HttpDateText(FileLastWriteDate(file)), "Sat, 01 Jan 2000 23:59:59");
  // The time is 22:13:20.999999999, so truncation must keep 22:13:20.
  if (!SetModificationTime(file, -1000000000, 999999999)) GTEST_SKIP() << "no times before 1970";
  EXPECT_EQ(HttpDateText(FileLastWriteDate(file)), "Sun, 24 Apr 1938 22:13:20");
}

TEST_F(FileLastWriteDateTest, FollowsSymbolicLinksAndDatesFolders) {
  std::string file = folder_.WriteFile("a.txt", "hello");
  std::string link = (folder_.Path() / "link").string();
  std::filesystem::create_symlink(file, link);
  ASSERT_TRUE(SetModificationTime(file, 946730096, 0));
  // The link gets a different time of its own; the expected text shows that the target's time is
  // the one read.
  ASSERT_TRUE(SetModificationTime(link, 1000000000, 0, AT_SYMLINK_NOFOLLOW));
  EXPECT_EQ(HttpDateText(FileLastWriteDate(link)), "Sat, 01 Jan 2000 12:34:56");

  ASSERT_TRUE(SetModificationTime(folder_.Path().string(), 0, 0));
  // A folder set to Unix time 0 gives day 25569.
  EXPECT_DOUBLE_EQ(FileLastWriteDate(folder_.Path().string()), 25569);
}

TEST_F(FileLastWriteDateTest, DatesBefore1970AreKept) {
  std::string file = folder_.WriteFile("old.txt", "");
  if (!SetModificationTime(file, -1000000000, 0)) GTEST_SKIP() << "no times before 1970 here";
  EXPECT_EQ(HttpDateText(FileLastWriteDate(file)), "Sun, 24 Apr 1938 22:13:20");
}

TEST_F(FileLastWriteDateTest, NoEntryGivesZero) {
  std::string file = folder_.WriteFile("a.txt", "hello");
  EXPECT_EQ(FileLastWriteDate((folder_.Path() / "missing.txt").string()), 0);
  EXPECT_EQ(FileLastWriteDate(""), 0);
  // "a.txt" exists, but the name asked for is a different one.
  EXPECT_EQ(FileLastWriteDate(file + std::string(1, '\0') + "x"), 0);
  std::string dangling = (folder_.Path() / "dangling").string();
  std::filesystem::create_symlink(folder_.Path() / "nowhere", dangling);
  // A symbolic link whose target does not exist also gives 0.
  EXPECT_EQ(FileLastWriteDate(dangling), 0);
}

TEST_F(FileLastWriteDateTest, DateBeyondYear9999GivesZero) {
  // Disk file systems cap times long before the year 10000; a memory file system does not.
  testing_support::TempFolder memoryFolder(
      std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : folder_.Path());
  std::string file = memoryFolder.WriteFile("future.txt", "");
  // 253402300800 is the first second of year 10000, one second past the last time HttpDateText can
  // show.
  if (!SetModificationTime(file, 253402300800, 0)) GTEST_SKIP() << "file system caps times";
  // A time that cannot be shown comes back as 0 rather than as an out-of-range day.
  EXPECT_EQ(FileLastWriteDate(file), 0);
}

}  // namespace
}  // namespace engine
