// The window's activity display: its line rule and its scrolling. The header listing and the
// log file are the form's, tested in tests/form.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <string>
#include <vector>

#include "tests/app/DisplayModel.h"
#include "tests/app/FormFixture.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;

class ActivityDisplayTest : public FormFixture {
 protected:
  // Adds "line first" through "line last", both ends included.
  void AddLines(int first, int last) {
    for (int i = first; i <= last; ++i) form->Form().AddActivityLine("line " + std::to_string(i));
  }
};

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

// Two typed lines plus 199 make 201; the next add drops "typed", leaving "by hand" first.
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
  // An empty text on an empty display adds nothing, so only "x" shows.
  EXPECT_EQ(DisplayLines(), Lines{"x"});
  // A burst that pushes every held line out and starts with an empty line.
  Lines texts{""};
  // 301 texts: "n0", "n2" and so on at even i, empty ones at odd i, more than the 201 the display
  // holds.
  for (int i = 0; i < 300; ++i) texts.push_back(i % 2 ? "" : "n" + std::to_string(i));
  const Lines before = DisplayLines();
  for (const std::string& text : texts) form->Form().AddActivityLine(text);
  EXPECT_EQ(DisplayLines(), LineByLine(before, texts));
}

TEST_F(ActivityDisplayTest, KeepsTheNewestLineInView) {
  Show();
  AddLines(1, 300);
  // The check runs after the pending lines are shown, so the bar's range reflects all 300.
  form->Form().ShowPendingActivityLines();
  QScrollBar* bar = form->DisplayMemo->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(form->DisplayMemo->updatesEnabled());
}

}  // namespace
}  // namespace app
