// The Qt share window's own controls, with addresses that the tests give it: no test reaches or
// opens them. What the window does whatever the toolkit is tested in tests/form.
#include "app/qt/ShareWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <string>
#include <vector>

#include "app/qt/LoopNotifier.h"
#include "app/qt/QrCodeImage.h"
#include "platform/MessageLoop.h"
#include "tests/app/FormFixture.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;

class ShareWindowTest : public ::testing::Test {
 protected:
  std::vector<std::string> Listed() const {
    std::vector<std::string> urls;
    for (int row = 0; row < window.AddressList->count(); ++row)
      urls.push_back(window.AddressList->item(row)->text().toStdString());
    return urls;
  }
  bool ShowsCodeOf(const std::string& url) const {
    const QPixmap shown = window.CodeLabel->pixmap();
    return !shown.isNull() && shown.toImage() == QrCodeImage(url, 6);
  }

  platform::MessageLoop loop;  // the window's timers run on it, joined to Qt's loop
  std::vector<std::string> errors;
  TLoopNotifier notifier{loop, [this](const std::string& text) { errors.push_back(text); }};
  TShareTarget target{{"192.168.1.20", "10.0.0.5"}, 8080};
  std::vector<std::string> opened;
  TRecordingUrlOpener opener{opened};
  std::vector<bool> clicks;  // the states the folder-listing box was clicked to
  TShareWindow window{loop, [this] { return target; },
                      [this](bool checked) {
                        clicks.push_back(checked);
                        target.listFolders = checked;
                      },
                      opener};
};

TEST_F(ShareWindowTest, ListsEachAddressAndShowsTheCodeOfTheChosenOne) {
  window.Form().Show();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Listed(), (Lines{"http://192.168.1.20:8080/", "http://10.0.0.5:8080/"}));
  EXPECT_EQ(window.AddressList->currentRow(), 0);
  EXPECT_TRUE(ShowsCodeOf("http://192.168.1.20:8080/"));
  EXPECT_EQ(window.CodeLabel->toolTip().toStdString(), "http://192.168.1.20:8080/");
  EXPECT_TRUE(window.AddressList->isVisible());

  window.AddressList->setCurrentRow(1);
  EXPECT_TRUE(ShowsCodeOf("http://10.0.0.5:8080/"));
  window.OpenButton->click();
  EXPECT_EQ(opened, Lines{"http://10.0.0.5:8080/"});
}

TEST_F(ShareWindowTest, CopiesTheChosenAddress) {
  window.Form().Show();
  QApplication::clipboard()->clear();
  window.CopyButton->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "http://192.168.1.20:8080/");
  EXPECT_EQ(window.CopyButton->text().toStdString(), "Copied");
  EXPECT_TRUE(WaitFor([&] { return window.CopyButton->text() == "Copy address"; }));
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ShareWindowTest, WordsStandInForTheCode) {
  target.port.reset();
  window.Form().Show();
  EXPECT_TRUE(window.CodeLabel->pixmap().isNull());
  EXPECT_TRUE(window.CodeLabel->text().startsWith("The server is not listening"));
  EXPECT_TRUE(window.CodeLabel->toolTip().isEmpty());
  EXPECT_FALSE(window.CopyButton->isEnabled());
  EXPECT_FALSE(window.OpenButton->isEnabled());
  EXPECT_FALSE(window.AddressList->isVisible());
}

TEST_F(ShareWindowTest, FollowsTheTargetWhileShownAndKeepsTheChoice) {
  window.Form().Show();
  window.AddressList->setCurrentRow(1);
  target.hosts = {"172.17.0.1", "192.168.1.20", "10.0.0.5"};
  // The window checks again by itself while it is shown.
  ASSERT_TRUE(WaitFor([&] { return window.AddressList->count() == 3; }));
  EXPECT_EQ(window.AddressList->currentRow(), 2);
  EXPECT_TRUE(ShowsCodeOf("http://10.0.0.5:8080/"));

  // Closed, it only hides, and stops checking.
  window.CloseButton->click();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(loop.PendingTimers(), 0u);
}

// The box sits under the code, above the buttons, and shows the setting, not its own clicks.
TEST_F(ShareWindowTest, FolderListingBoxTellsItsClicksAndShowsTheSetting) {
  window.Form().Show();
  EXPECT_EQ(window.ListFoldersCheckBox->text().toStdString(),
            "Visitors may see the files of folders without index.htm");
  EXPECT_FALSE(window.ListFoldersCheckBox->isChecked());
  EXPECT_GT(window.ListFoldersCheckBox->y(), window.AddressList->y());
  EXPECT_GT(window.ListFoldersCheckBox->y(), window.CodeLabel->y());
  EXPECT_LT(window.ListFoldersCheckBox->y(), window.CopyButton->y());

  window.ListFoldersCheckBox->click();
  EXPECT_EQ(clicks, std::vector<bool>{true});
  EXPECT_TRUE(window.ListFoldersCheckBox->isChecked());

  // Changed elsewhere, the box follows.
  target.listFolders = false;
  window.Form().Refresh();
  EXPECT_FALSE(window.ListFoldersCheckBox->isChecked());
  EXPECT_EQ(clicks, std::vector<bool>{true});
}

}  // namespace
}  // namespace app
