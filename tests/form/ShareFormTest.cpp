// The share window's behaviour on a recording view, with addresses that the tests give it: no
// test reaches or opens them.
#include "app/ShareForm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageLoop.h"
#include "tests/form/RecordingShareView.h"
#include "tests/form/RecordingUrlOpener.h"
#include "tests/support/RawClient.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;

class ShareFormTest : public ::testing::Test {
 protected:
  bool WaitFor(const std::function<bool()>& condition) {
    return testing_support::RunLoopUntil(loop, condition, std::chrono::seconds(5));
  }
  // No code, no chosen address, and nothing for Copy and Open to act on.
  void ExpectWords(const std::string& words) const {
    EXPECT_EQ(view.Code, "");
    EXPECT_NE(view.Words.find(words), std::string::npos) << view.Words;
    EXPECT_FALSE(view.AddressButtonsEnabled);
    EXPECT_EQ(form.ChosenUrl(), "");
  }

  platform::MessageLoop loop;
  TShareTarget target{{"192.168.1.20", "10.0.0.5"}, 8080};
  std::vector<std::string> opened;
  TRecordingUrlOpener opener{opened};
  std::vector<bool> clicks;  // the states the folder-listing box was clicked to
  TRecordingShareView view;
  TShareForm form{view, loop, [this] { return target; },
                  [this](bool checked) {
                    clicks.push_back(checked);
                    target.listFolders = checked;
                  },
                  opener};
};

TEST_F(ShareFormTest, ListsEachAddressWithThePortAndShowsTheCodeOfTheFirst) {
  form.Show();
  EXPECT_EQ(view.Showings, 1);
  EXPECT_EQ(view.Addresses, (Lines{"http://192.168.1.20:8080/", "http://10.0.0.5:8080/"}));
  EXPECT_EQ(view.ChosenRow, 0);
  EXPECT_EQ(form.ChosenUrl(), "http://192.168.1.20:8080/");
  EXPECT_EQ(view.Code, "http://192.168.1.20:8080/");
  EXPECT_TRUE(view.AddressButtonsEnabled);

  form.AddressListChange(1);
  EXPECT_EQ(view.Code, "http://10.0.0.5:8080/");
  form.OpenButtonClick();
  EXPECT_EQ(opened, Lines{"http://10.0.0.5:8080/"});
}

TEST_F(ShareFormTest, CopiesTheChosenAddressAndSaysSoForAWhile) {
  form.Show();
  form.CopyButtonClick();
  EXPECT_EQ(view.Clipboard, "http://192.168.1.20:8080/");
  EXPECT_EQ(view.CopyCaption, "Copied");
  EXPECT_TRUE(WaitFor([&] { return view.CopyCaption == "Copy address"; }));
  EXPECT_TRUE(opened.empty());
}

TEST_F(ShareFormTest, SaysWhyThereIsNoCode) {
  target.port.reset();
  form.Show();
  ExpectWords("The server is not listening");
  EXPECT_TRUE(view.Addresses.empty());
  EXPECT_EQ(view.ChosenRow, -1);

  target = {{}, 8080};
  form.Refresh();
  ExpectWords("no network address");

  target = {{"10.0.0.5"}, 8081};
  form.Refresh();
  EXPECT_EQ(view.Code, "http://10.0.0.5:8081/");
  EXPECT_TRUE(view.AddressButtonsEnabled);

  // No row chosen: the words, not a code of nothing.
  form.AddressListChange(-1);
  ExpectWords("");
}

TEST_F(ShareFormTest, FollowsTheTargetWhileShownAndKeepsTheChoice) {
  form.Show();
  form.AddressListChange(1);
  target.hosts = {"172.17.0.1", "192.168.1.20", "10.0.0.5"};
  // The form checks again by itself while the window is shown.
  ASSERT_TRUE(WaitFor([&] { return view.Addresses.size() == 3; }));
  EXPECT_EQ(view.ChosenRow, 2);
  EXPECT_EQ(form.ChosenUrl(), "http://10.0.0.5:8080/");
  EXPECT_EQ(view.Code, "http://10.0.0.5:8080/");

  target.hosts = {"172.17.0.1"};
  form.Refresh();
  EXPECT_EQ(form.ChosenUrl(), "http://172.17.0.1:8080/");
  EXPECT_EQ(view.ChosenRow, 0);

  // Hidden, it stops checking; shown again by the toolkit, it checks again.
  form.VisibilityChange(false);
  EXPECT_EQ(loop.PendingTimers(), 0u);
  target.hosts = {"10.0.0.5"};
  form.VisibilityChange(true);
  EXPECT_TRUE(WaitFor([&] { return form.ChosenUrl() == "http://10.0.0.5:8080/"; }));
}

// The box shows the setting, not its own clicks.
TEST_F(ShareFormTest, FolderListingBoxTellsItsClicksAndShowsTheSetting) {
  form.Show();
  EXPECT_FALSE(view.ListFoldersChecked);

  form.ListFoldersCheckBoxClick(true);
  EXPECT_EQ(clicks, std::vector<bool>{true});
  EXPECT_TRUE(view.ListFoldersChecked);

  // Changed elsewhere (the settings file read at the first showing), the box follows.
  target.listFolders = false;
  form.Refresh();
  EXPECT_FALSE(view.ListFoldersChecked);
  EXPECT_EQ(clicks, std::vector<bool>{true});
}

}  // namespace
}  // namespace app
