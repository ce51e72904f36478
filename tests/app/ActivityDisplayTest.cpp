// The activity display's line rule, the header listing and the log file behind the hidden
// check box.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/HttpConnection.h"
#include "tests/app/DisplayModel.h"
#include "tests/app/FormFixture.h"
#include "tests/support/posix/FileSizeLimit.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;

class ActivityDisplayTest : public FormFixture {
 protected:
  void AddLines(int first, int last) {
    for (int i = first; i <= last; ++i) form->Form().AddActivityLine("line " + std::to_string(i));
  }
  std::string Log() const { return ReadFile(InFolder("taliven.log")); }
  void CheckLogBox(bool checked) { form->WriteLogFileCheckBox->setChecked(checked); }
};

// The log's bracketed lines with their time stamps made comparable.
std::string WithoutTimes(const std::string& log) {
  static const std::regex stamp(R"(\[\d\d:\d\d:\d\d \d{4}/\d\d/\d\d )");
  return std::regex_replace(log, stamp, "[T ");
}

TEST_F(ActivityDisplayTest, KeepsAtMost201LinesDroppingTheOldest) {
  AddLines(1, 200);
  ASSERT_EQ(DisplayLines().size(), 200u);
  AddLines(201, 201);
  EXPECT_EQ(DisplayLines().size(), 201u);
  AddLines(202, 202);
  Lines lines = DisplayLines();
  ASSERT_EQ(lines.size(), 201u);
  EXPECT_EQ(lines.front(), "line 2");
  EXPECT_EQ(lines.back(), "line 202");
  AddLines(203, 1000);
  lines = DisplayLines();
  ASSERT_EQ(lines.size(), 201u);
  EXPECT_EQ(lines.front(), "line 800");
}

TEST_F(ActivityDisplayTest, LineBreaksInALineMakeSeveralLinesThatCount) {
  AddLines(1, 199);
  form->Form().AddActivityLine("Data: 'a\r\nb\nc'");
  Lines lines = DisplayLines();
  ASSERT_EQ(lines.size(), 202u);
  EXPECT_EQ((Lines(lines.end() - 3, lines.end())), (Lines{"Data: 'a", "b", "c'"}));
  form->Form().AddActivityLine("next");
  lines = DisplayLines();
  EXPECT_EQ(lines.size(), 201u);  // two dropped before the new line
  EXPECT_EQ(lines.front(), "line 3");
}

TEST_F(ActivityDisplayTest, TypedLinesCountLikeAnyOther) {
  form->DisplayMemo->setPlainText("typed\nby hand");
  AddLines(1, 199);
  EXPECT_EQ(DisplayLines().size(), 201u);
  AddLines(200, 200);
  EXPECT_EQ(DisplayLines().front(), "by hand");
}

TEST_F(ActivityDisplayTest, ShowsABurstAsLineByLineWouldHave) {
  int serial = 0;
  for (int burst : kTestBursts) {
    const Lines before = DisplayLines();
    Lines texts;
    for (int i = 0; i < burst; ++i, ++serial) {
      texts.push_back(BurstText(serial));
      form->Form().AddActivityLine(texts.back());
    }
    EXPECT_EQ(DisplayLines(), LineByLine(before, texts)) << "burst of " << burst;
  }
  form->DisplayMemo->clear();
  form->Form().AddActivityLine("");
  form->Form().AddActivityLine("");
  form->Form().AddActivityLine("x");
  EXPECT_EQ(DisplayLines(), Lines{"x"});
  // A burst that pushes every held line out and starts with an empty line.
  Lines texts{""};
  for (int i = 0; i < 300; ++i) texts.push_back(i % 2 ? "" : "n" + std::to_string(i));
  const Lines before = DisplayLines();
  for (const std::string& text : texts) form->Form().AddActivityLine(text);
  EXPECT_EQ(DisplayLines(), LineByLine(before, texts));
}

TEST_F(ActivityDisplayTest, KeepsTheNewestLineInView) {
  Show();
  AddLines(1, 300);
  form->Form().ShowPendingActivityLines();
  QScrollBar* bar = form->DisplayMemo->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(form->DisplayMemo->updatesEnabled());
}

TEST_F(ActivityDisplayTest, ListsHeaderLinesOnlyWhileTheBoxIsChecked) {
  engine::THttpConnection client(loop);
  client.HeaderLines = {"Host: here", "Accept: */*", "Connection: close"};
  form->Form().ListHeaderLines(client);
  EXPECT_TRUE(DisplayLines().empty());
  form->DisplayHeaderCheckBox->setChecked(true);
  form->Form().ListHeaderLines(client);
  EXPECT_EQ(DisplayLines(),
            (Lines{"HDR1) Host: here", "HDR2) Accept: */*", "HDR3) Connection: close"}));
}

TEST_F(ActivityDisplayTest, LogFileGetsTheLinesBetweenItsBracketedLines) {
  folder.WriteFile("taliven.log", "earlier\r\n");
  form->Form().AddActivityLine("before");
  CheckLogBox(true);
  EXPECT_TRUE(form->WriteLogFileCheckBox->isChecked());
  form->Form().AddActivityLine("one");
  form->Form().AddActivityLine("two\r\nlines");
  CheckLogBox(false);
  form->Form().AddActivityLine("after");
  CheckLogBox(true);
  CheckLogBox(false);
  EXPECT_FALSE(form->WriteLogFileCheckBox->isChecked());
  EXPECT_EQ(WithoutTimes(Log()),
            "earlier\r\n"
            "[T Log file opened.]\r\none\r\ntwo\r\nlines\r\n[T Log file Closed.]\r\n"
            "[T Log file opened.]\r\n[T Log file Closed.]\r\n");
  // The bracketed lines go to the file only.
  EXPECT_EQ(DisplayLines(), (Lines{"before", "one", "two", "lines", "after"}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ActivityDisplayTest, ClosingTheWindowClosesTheLog) {
  CheckLogBox(true);
  form->Form().AddActivityLine("kept");
  ASSERT_TRUE(form->close());
  EXPECT_EQ(WithoutTimes(Log()), "[T Log file opened.]\r\nkept\r\n[T Log file Closed.]\r\n");
  EXPECT_NE(ReadSettings().find("LogToFile=1\r\n"), std::string::npos);
}

TEST_F(ActivityDisplayTest, AFailedOpeningIsShownOnceAndUnchecksTheBox) {
  std::filesystem::create_directory(InFolder("taliven.log"));
  CheckLogBox(true);
  EXPECT_FALSE(form->WriteLogFileCheckBox->isChecked());
  EXPECT_EQ(DisplayLines(), Lines{"*** Unable to open log file ***"});
  form->Form().AddActivityLine("not logged");
  EXPECT_TRUE(errors.empty());
}

// A link in the log's place (to a file of the user, or to none) is a log that cannot be opened:
// nothing reaches where it leads.
TEST_F(ActivityDisplayTest, ALinkInTheLogsPlaceIsNeverWrittenThrough) {
  const std::string target = folder.WriteFile("profile", "echo hello\n");
  for (const std::string& leadsTo : {target, InFolder("missing")}) {
    std::filesystem::create_symlink(leadsTo, InFolder("taliven.log"));
    CheckLogBox(true);
    EXPECT_FALSE(form->WriteLogFileCheckBox->isChecked()) << leadsTo;
    form->Form().AddActivityLine("not logged");
    EXPECT_EQ(DisplayLines(), (Lines{"*** Unable to open log file ***", "not logged"})) << leadsTo;
    form->ClearButton->click();
    std::filesystem::remove(InFolder("taliven.log"));
  }
  EXPECT_EQ(ReadFile(target), "echo hello\n");
  EXPECT_FALSE(std::filesystem::exists(InFolder("missing")));
  EXPECT_TRUE(errors.empty());
}

TEST_F(ActivityDisplayTest, AFailingWriteIsShownAndTheLogStaysOpen) {
  // Every write to a file fails, as on a full disk.
  const testing_support::FileSizeLimit nothingMore(0);
  CheckLogBox(true);
  const std::string exception = "*** ExceptionEInOutError: File too large writing to log file ***";
  // The writer's buffer goes to the file, and fails, once 128 bytes have gathered.
  const std::string line(60, 'x');
  form->Form().AddActivityLine(line);
  EXPECT_EQ(DisplayLines(), Lines{line});
  form->Form().AddActivityLine(line);
  EXPECT_EQ(DisplayLines(), (Lines{line, line, exception}));
  EXPECT_TRUE(form->WriteLogFileCheckBox->isChecked());
  for (int i = 0; i < 3; ++i) form->Form().AddActivityLine(line);
  const Lines lines = DisplayLines();
  EXPECT_GE(std::count(lines.begin(), lines.end(), exception), 2);

  // Closing writes the "Closed" line and the rest of the buffer: that failure is the caller's.
  CheckLogBox(false);
  EXPECT_EQ(errors, Lines{"File too large"});
  EXPECT_FALSE(form->WriteLogFileCheckBox->isChecked());
}

}  // namespace
}  // namespace app
