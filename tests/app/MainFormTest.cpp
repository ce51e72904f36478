// The main window itself: built from its form description, its controls wired to the form and
// showing its state, the browser links and the share window. The form's behaviour without a
// toolkit is tested in tests/form.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/LocalAddress.h"
#include "tests/app/FormFixture.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;
using testing_support::RawClient;

const std::string kStopped = "Server stopped";

class MainFormTest : public FormFixture {
 protected:
  // Connects a client and waits until the window has counted it.
  std::unique_ptr<RawClient> Connect(const std::string& expectedCaption) {
    auto client = std::make_unique<RawClient>(port);
    EXPECT_TRUE(WaitFor([&] { return ClientCountCaption() == expectedCaption; }))
        << ClientCountCaption();
    return client;
  }

  void ExpectControls(bool portEdit, bool start, bool stop) const {
    EXPECT_EQ(form->PortEdit->isEnabled(), portEdit);
    EXPECT_EQ(form->StartButton->isEnabled(), start);
    EXPECT_EQ(form->StopButton->isEnabled(), stop);
  }
};

TEST_F(MainFormTest, IsBuiltFromItsFormDescription) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Dovrane");
  EXPECT_EQ(form->size(), QSize(789, 481));
  EXPECT_EQ(form->PortEdit->text().toStdString(), "PortEdit");
  EXPECT_EQ(ClientCountCaption(), "0");
  EXPECT_EQ(form->ClientCountLabel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_EQ(form->StartButton->geometry(), QRect(14, 12, 80, 30));
  EXPECT_EQ(form->StartButton->font().pointSize(), 10);
  EXPECT_EQ(form->DisplayMemo->font().pointSize(), 8);
  EXPECT_EQ(form->DisplayMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_FALSE(form->DisplayMemo->isReadOnly());
  EXPECT_EQ(form->Image_Banner->pixmap().size(), QSize(712, 40));
  EXPECT_EQ(form->Image_Banner->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_EQ(form->PngSpeedButton1->icon().actualSize(QSize(96, 20)), QSize(96, 20));
  EXPECT_EQ(form->Form().HttpServer.Addr(), "0.0.0.0");
  EXPECT_EQ(form->Form().HttpServer.LingerOnOff, platform::wsLingerOn);
  EXPECT_EQ(form->Form().HttpServer.LingerTimeout, 1);
  const auto items = form->PopupMenu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text().toStdString(), "Show");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text().toStdString(), "Exit");
  EXPECT_EQ(form->Form().Timer_Hide.Interval().count(), 100);
  EXPECT_TRUE(form->Form().Timer_Hide.SingleShot());

  ShowListening();
  EXPECT_FALSE(form->DisplayHeaderCheckBox->isVisible());
  EXPECT_FALSE(form->WriteLogFileCheckBox->isVisible());
  EXPECT_FALSE(form->CheckBox_AutoHide->isVisible());
  EXPECT_TRUE(form->Button_Hide->isVisible());
  // The bevel and the link panel keep to the right edge of the tool panel.
  EXPECT_EQ(form->Panel1->geometry(), QRect(656, 0, 133, 63));
  EXPECT_EQ(form->Bevel1->geometry(), QRect(654, 0, 2, 63));
  EXPECT_EQ(form->DisplayMemo->geometry(), QRect(0, 103, 789, 378));
}

// The buttons reach the form and show its server's state.
TEST_F(MainFormTest, StopAndStartAgain) {
  ShowListening();
  form->StopButton->click();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped}));
  ExpectControls(true, true, false);
  EXPECT_THROW(RawClient{port}, std::runtime_error);

  form->StartButton->click();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped, kWaiting}));
  ExpectControls(false, false, true);
  port = form->Form().HttpServer.BoundPort();
  Connect("1 clients");
  EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, PortInUseIsReportedAndLeavesEveryControlEnabled) {
  const TPortBlocker blocker;
  const std::string taken = std::to_string(blocker.Port());
  WriteSettings("[Data]\r\nPort=" + taken + "\r\n");
  Show();
  EXPECT_EQ(DisplayLines(),
            Lines{"*** Unable to listen on port " + taken + ": Address already in use ***"});
  ExpectControls(true, true, true);
  EXPECT_EQ(ClientCountCaption(), "0 clients");
  EXPECT_TRUE(errors.empty());
}

// A settings file planted as a link to a file of the user: closing replaces the link by a
// file of its own and never writes where it leads.
TEST_F(MainFormTest, ClosingReplacesALinkedSettingsFileNotWhatItLeadsTo) {
  ShowListening();
  const std::string profile = folder.WriteFile("profile", "echo hello\n");
  std::filesystem::remove(InFolder("taliven.ini"));
  std::filesystem::create_symlink(profile, InFolder("taliven.ini"));
  ASSERT_TRUE(form->close());
  EXPECT_FALSE(std::filesystem::is_symlink(InFolder("taliven.ini")));
  EXPECT_EQ(ReadSettings(), "echo hello\n\n[Data]\nDocDir=" + InFolder("") +
                                "\nDefaultDoc=index.htm\nPort=0\nDisplayHeader=0\nLogToFile=0\n"
                                "ListFolders=0\n");
  EXPECT_EQ(ReadFile(profile), "echo hello\n");
}

TEST_F(MainFormTest, BannerOpensTheSiteHereAndTheShareGlyphShowsItsNetworkAddresses) {
  ShowListening();
  QTest::mouseClick(form->Image_Banner, Qt::LeftButton);
  form->PngSpeedButton1->click();
  EXPECT_EQ(opened, Lines{"http://localhost:" + std::to_string(port) + "/"});

  auto* share = form->findChild<TShareWindow*>();
  ASSERT_NE(share, nullptr);
  EXPECT_TRUE(share->isVisible());
  const Lines hosts = platform::NetworkIPv4Addresses();
  ASSERT_EQ(share->AddressList->count(), static_cast<int>(hosts.size()));
  for (std::size_t row = 0; row < hosts.size(); ++row) {
    EXPECT_EQ(share->AddressList->item(static_cast<int>(row))->text().toStdString(),
              "http://" + hosts[row] + ":" + std::to_string(port) + "/");
  }

  // Opened again, the same window comes back and tells that the server has stopped.
  form->StopButton->click();
  share->close();
  form->PngSpeedButton1->click();
  EXPECT_EQ(form->findChildren<TShareWindow*>().size(), 1);
  EXPECT_TRUE(share->isVisible());
  EXPECT_TRUE(share->CodeLabel->text().startsWith("The server is not listening"));
}

}  // namespace
}  // namespace app
