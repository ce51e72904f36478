// The header listing and the log file behind the hidden check box, on a recording view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/HttpConnection.h"
#include "tests/form/FormFixture.h"
#ifndef _WIN32
#include "tests/support/posix/FileSizeLimit.h"
#endif

namespace app {
namespace {

using Lines = std::vector<std::string>;

class ActivityLogTest : public RecordedFormFixture {
 protected:
  std::string Log() const { return testing_support::ReadWholeFile(InFolder("taliven.log")); }
  void CheckLogBox(bool checked) { SetChecked(TFormCheckBox::WriteLogFile, checked); }
};

// The log's bracketed lines with their time stamps made comparable.
std::string WithoutTimes(const std::string& log) {
  static const std::regex stamp(R"(\[\d\d:\d\d:\d\d \d{4}/\d\d/\d\d )");
  return std::regex_replace(log, stamp, "[T ");
}

TEST_F(ActivityLogTest, ListsHeaderLinesOnlyWhileTheBoxIsChecked) {
  engine::THttpConnection client(loop);
  client.HeaderLines = {"Host: here", "Accept: */*", "Connection: close"};
  form->ListHeaderLines(client);
  EXPECT_TRUE(DisplayLines().empty());
  SetChecked(TFormCheckBox::DisplayHeader, true);
  form->ListHeaderLines(client);
  EXPECT_EQ(DisplayLines(),
            (Lines{"HDR1) Host: here", "HDR2) Accept: */*", "HDR3) Connection: close"}));
}

TEST_F(ActivityLogTest, LogFileGetsTheLinesBetweenItsBracketedLines) {
  folder.WriteFile("taliven.log", "earlier\r\n");
  form->AddActivityLine("before");
  CheckLogBox(true);
  EXPECT_TRUE(view.IsChecked(TFormCheckBox::WriteLogFile));
  form->AddActivityLine("one");
  form->AddActivityLine("two\r\nlines");
  CheckLogBox(false);
  form->AddActivityLine("after");
  CheckLogBox(true);
  CheckLogBox(false);
  EXPECT_FALSE(view.IsChecked(TFormCheckBox::WriteLogFile));
  EXPECT_EQ(WithoutTimes(Log()),
            "earlier\r\n"
            "[T Log file opened.]\r\none\r\ntwo\r\nlines\r\n[T Log file Closed.]\r\n"
            "[T Log file opened.]\r\n[T Log file Closed.]\r\n");
  // The bracketed lines go to the file only.
  EXPECT_EQ(DisplayLines(), (Lines{"before", "one", "two", "lines", "after"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ActivityLogTest, ClosingTheWindowClosesTheLog) {
  CheckLogBox(true);
  form->AddActivityLine("kept");
  ASSERT_TRUE(view.CloseForm());
  EXPECT_EQ(WithoutTimes(Log()), "[T Log file opened.]\r\nkept\r\n[T Log file Closed.]\r\n");
  EXPECT_NE(ReadSettings().find("LogToFile=1\r\n"), std::string::npos);
}

TEST_F(ActivityLogTest, AFailedOpeningIsShownOnceAndUnchecksTheBox) {
  std::filesystem::create_directory(InFolder("taliven.log"));
  CheckLogBox(true);
  EXPECT_FALSE(view.IsChecked(TFormCheckBox::WriteLogFile));
  EXPECT_EQ(DisplayLines(), Lines{"*** Unable to open log file ***"});
  form->AddActivityLine("not logged");
  EXPECT_TRUE(errors.empty());
}

// Links, and a limit on the size of files, are POSIX's.
#ifndef _WIN32

// A link in the log's place (to a file of the user, or to none) is a log that cannot be opened:
// nothing reaches where it leads.
TEST_F(ActivityLogTest, ALinkInTheLogsPlaceIsNeverWrittenThrough) {
  const std::string target = folder.WriteFile("profile", "echo hello\n");
  for (const std::string& leadsTo : {target, InFolder("missing")}) {
    std::filesystem::create_symlink(leadsTo, InFolder("taliven.log"));
    CheckLogBox(true);
    EXPECT_FALSE(view.IsChecked(TFormCheckBox::WriteLogFile)) << leadsTo;
    form->AddActivityLine("not logged");
    EXPECT_EQ(DisplayLines(), (Lines{"*** Unable to open log file ***", "not logged"})) << leadsTo;
    Click(&TTalivenForm::ClearButtonClick);
    std::filesystem::remove(InFolder("taliven.log"));
  }
  EXPECT_EQ(testing_support::ReadWholeFile(target), "echo hello\n");
  EXPECT_FALSE(std::filesystem::exists(InFolder("missing")));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ActivityLogTest, AFailingWriteIsShownAndTheLogStaysOpen) {
  // Every write to a file fails, as on a full disk.
  const testing_support::FileSizeLimit nothingMore(0);
  CheckLogBox(true);
  const std::string exception = "*** ExceptionEInOutError: File too large writing to log file ***";
  // The writer's buffer goes to the file, and fails, once 128 bytes have gathered.
  const std::string line(60, 'x');
  form->AddActivityLine(line);
  EXPECT_EQ(DisplayLines(), Lines{line});
  form->AddActivityLine(line);
  EXPECT_EQ(DisplayLines(), (Lines{line, line, exception}));
  EXPECT_TRUE(view.IsChecked(TFormCheckBox::WriteLogFile));
  for (int i = 0; i < 3; ++i) form->AddActivityLine(line);
  const Lines lines = DisplayLines();
  EXPECT_GE(std::count(lines.begin(), lines.end(), exception), 2);

  // Closing writes the "Closed" line and the rest of the buffer: that failure is the caller's.
  CheckLogBox(false);
  EXPECT_EQ(errors, Lines{"File too large"});
  EXPECT_FALSE(view.IsChecked(TFormCheckBox::WriteLogFile));
}

#endif  // _WIN32

}  // namespace
}  // namespace app
