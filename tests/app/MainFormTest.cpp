// The main window driven through its controls: first showing, START, STOP, CLEAR, the client
// count, closing with the settings file, the browser links and the error report.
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
  EXPECT_EQ(form->HttpServer.Addr(), "0.0.0.0");
  EXPECT_EQ(form->HttpServer.LingerOnOff, platform::wsLingerOn);
  EXPECT_EQ(form->HttpServer.LingerTimeout, 1);
  const auto items = form->PopupMenu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text().toStdString(), "Show");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text().toStdString(), "Exit");
  EXPECT_EQ(form->Timer_Hide.Interval().count(), 100);
  EXPECT_TRUE(form->Timer_Hide.SingleShot());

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

TEST_F(MainFormTest, NamesItsFilesAfterTheProgramFile) {
  EXPECT_EQ(form->ProgramDir(), InFolder(""));
  EXPECT_EQ(form->IniFileName(), InFolder("taliven.ini"));
  EXPECT_EQ(form->LogFileName(), InFolder("taliven.log"));
}

TEST_F(MainFormTest, FirstShowWithoutSettingsTriesPort80) {
  Show();
  EXPECT_EQ(form->PortEdit->text().toStdString(), "80");
  EXPECT_EQ(ClientCountCaption(), "0 clients");
  EXPECT_FALSE(form->CheckBox_AutoHide->isChecked());
  EXPECT_FALSE(form->Timer_Hide.IsActive());
  // Port 80 needs privileges and may be taken: either outcome must be visible.
  if (form->HttpServer.IsListening()) {
    EXPECT_EQ(DisplayLines(), Lines{kWaiting});
    ExpectControls(false, false, true);
  } else {
    const Lines lines = DisplayLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("*** Unable to listen on port 80: ", 0), 0u) << lines[0];
    ExpectControls(true, true, true);
  }
  EXPECT_FALSE(std::filesystem::exists(InFolder("taliven.ini")));
}

TEST_F(MainFormTest, ServesItsOwnFolderAtOnce) {
  folder.WriteFile("index.htm", "<p>home</p>");
  ShowListening();
  EXPECT_EQ(form->PortEdit->text().toStdString(), "0");
  EXPECT_EQ(ClientCountCaption(), "0 clients");
  ExpectControls(false, false, true);
  const std::string answer = Fetch("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n<p>home</p>")) << answer;
}

TEST_F(MainFormTest, StopAndStartAgain) {
  ShowListening();
  form->StopButton->click();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped}));
  ExpectControls(true, true, false);
  EXPECT_THROW(RawClient{port}, std::runtime_error);

  form->StartButton->click();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped, kWaiting}));
  ExpectControls(false, false, true);
  port = form->HttpServer.BoundPort();
  Connect("1 clients");
  EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, ShowingAgainStartsNothing) {
  ShowListening();
  form->StopButton->click();
  form->hide();
  form->show();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped}));
  EXPECT_FALSE(form->HttpServer.IsListening());
}

TEST_F(MainFormTest, PortTextIsTrimmedForTheServerOnly) {
  ShowListening();
  form->StopButton->click();
  form->PortEdit->setText(" \t0  ");
  form->StartButton->click();
  EXPECT_TRUE(form->HttpServer.IsListening());
  EXPECT_EQ(form->HttpServer.Port(), "0");
  EXPECT_EQ(form->PortEdit->text().toStdString(), " \t0  ");
  ASSERT_TRUE(form->close());
  EXPECT_NE(ReadSettings().find("\r\nPort=0\r\n"), std::string::npos);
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

TEST_F(MainFormTest, PortThatIsNoNumberIsReported) {
  ShowListening();
  form->StopButton->click();
  form->PortEdit->setText("http");
  form->ClearButton->click();
  form->StartButton->click();
  const Lines lines = DisplayLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("*** Unable to listen on port http: ", 0), 0u) << lines[0];
  ExpectControls(true, true, false);
}

TEST_F(MainFormTest, CountsClientsComingAndGoing) {
  ShowListening();
  auto first = Connect("1 clients");
  auto second = Connect("2 clients");
  second->Close();
  EXPECT_TRUE(WaitFor([&] { return ClientCountCaption() == "1 clients"; })) << ClientCountCaption();
  first->Close();
  EXPECT_TRUE(WaitFor([&] { return ClientCountCaption() == "0 clients"; })) << ClientCountCaption();
}

TEST_F(MainFormTest, StopAbortsTheClients) {
  ShowListening();
  auto client = Connect("1 clients");
  form->StopButton->click();
  EXPECT_TRUE(WaitFor([&] { return ClientCountCaption() == "0 clients"; }));
  EXPECT_EQ(form->HttpServer.ClientCount(), 0);
}

TEST_F(MainFormTest, ClearEmptiesOnlyTheDisplay) {
  ShowListening();
  form->ClearButton->click();
  EXPECT_TRUE(DisplayLines().empty());
  EXPECT_TRUE(form->HttpServer.IsListening());
  form->StopButton->click();
  EXPECT_EQ(DisplayLines(), Lines{kStopped});
}

TEST_F(MainFormTest, ClosingCreatesTheSettingsFileWithSixKeysInOrder) {
  ShowListening();
  std::filesystem::remove(InFolder("taliven.ini"));
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadSettings(), "[Data]\r\nDocDir=" + InFolder("") +
                                "\r\nDefaultDoc=index.htm\r\nPort=0\r\nDisplayHeader=0\r\n"
                                "LogToFile=0\r\nListFolders=0\r\n");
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

TEST_F(MainFormTest, ClosingWritesTheServersPortNotTheEditedField) {
  ShowListening();
  form->StopButton->click();
  form->PortEdit->setText("9");
  ASSERT_TRUE(form->close());
  EXPECT_NE(ReadSettings().find("\r\nPort=0\r\n"), std::string::npos);
}

TEST_F(MainFormTest, KeysThatAreNeverReadChangeNothing) {
  folder.WriteFile("index.htm", "ours");
  const std::string elsewhere = folder.MakeFolder("elsewhere") + "/";
  folder.WriteFile("elsewhere/other.htm", "theirs");
  WriteSettings("; kept\r\n[Other]\r\nA=1\r\n\r\n[data]\r\nDocDir=" + elsewhere +
                "\r\nDefaultDoc=other.htm\r\nport=0\r\nDisplayHeader=1\r\nLogToFile=1\r\n");
  Show();
  port = form->HttpServer.BoundPort();
  EXPECT_TRUE(Fetch("GET / HTTP/1.0\r\n\r\n").ends_with("\r\n\r\nours"));
  EXPECT_FALSE(form->DisplayHeaderCheckBox->isChecked());
  EXPECT_FALSE(form->WriteLogFileCheckBox->isChecked());
  EXPECT_FALSE(std::filesystem::exists(InFolder("taliven.log")));
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadSettings(), "; kept\r\n[Other]\r\nA=1\r\n\r\n[data]\r\nDocDir=" + InFolder("") +
                                "\r\nDefaultDoc=index.htm\r\nport=0\r\nDisplayHeader=0\r\n"
                                "LogToFile=0\r\nListFolders=0\r\n");
}

// Each close attempt runs the close handling; its report follows once the close event is over.
TEST_F(MainFormTest, AnUnwritableSettingsFileKeepsTheWindowOpen) {
  ShowListening();
  std::filesystem::remove(InFolder("taliven.ini"));
  std::filesystem::create_directory(InFolder("taliven.ini"));
  const std::string report = "Unable to write to " + InFolder("taliven.ini");
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(errors.empty());
  ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, Lines{report});
  EXPECT_FALSE(form->close());
  ASSERT_TRUE(WaitFor([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors, (Lines{report, report}));
}

// A termination signal ends the program after the close handling, even when it failed.
TEST_F(MainFormTest, ATerminationClosesTheLogWhateverTheSettingsWriteDid) {
  ShowListening();
  form->WriteLogFileCheckBox->setChecked(true);
  std::filesystem::remove(InFolder("taliven.ini"));
  std::filesystem::create_directory(InFolder("taliven.ini"));
  const std::string report = "Unable to write to " + InFolder("taliven.ini");
  ::testing::internal::CaptureStderr();
  form->CloseForTermination();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), report + "\n");
  EXPECT_EQ(errors, Lines{report});
  EXPECT_NE(ReadFile(InFolder("taliven.log")).find("Log file Closed.]"), std::string::npos);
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
