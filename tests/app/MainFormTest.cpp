// The main window driven through its controls: first showing, START, STOP, CLEAR, the client
// count, closing with the settings file, the browser links and the error report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/LocalAddress.h"
#include "tests/app/FormFixture.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;

const std::string kWaiting = "Server is waiting for connections";
const std::string kStopped = "Server stopped";

class MainFormTest : public FormFixture {
 protected:
  // Shows the window with a stored free port; the server must be listening afterwards.
  void ShowListening() {
    port = FreePort();
    WriteSettings("[Data]\r\nPort=" + port + "\r\n");
    Show();
    ASSERT_EQ(DisplayLines(), Lines{kWaiting});
  }

  void ExpectListeningControls() const {
    EXPECT_FALSE(form->PortEdit->isEnabled());
    EXPECT_FALSE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->StopButton->isEnabled());
  }
  void ExpectStoppedControls() const {
    EXPECT_TRUE(form->PortEdit->isEnabled());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_FALSE(form->StopButton->isEnabled());
  }
  void ExpectAllControlsEnabled() const {
    EXPECT_TRUE(form->PortEdit->isEnabled());
    EXPECT_TRUE(form->StartButton->isEnabled());
    EXPECT_TRUE(form->StopButton->isEnabled());
  }

  std::string port;
};

TEST_F(MainFormTest, IsBuiltFromItsFormDescription) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Dovrane");
  EXPECT_EQ(form->size(), QSize(789, 481));
  EXPECT_EQ(form->PortEdit->text().toStdString(), "PortEdit");
  EXPECT_EQ(ClientCountCaption(), "0");
  EXPECT_EQ(form->StartButton->geometry(), QRect(14, 12, 80, 30));
  EXPECT_EQ(form->StartButton->font().pointSize(), 10);
  EXPECT_EQ(form->DisplayMemo->font().pointSize(), 8);
  EXPECT_EQ(form->Image_Banner->pixmap().size(), QSize(712, 40));
  EXPECT_EQ(form->PngSpeedButton1->icon().actualSize(QSize(96, 20)), QSize(96, 20));
  Show();
  EXPECT_FALSE(form->DisplayHeaderCheckBox->isVisible());
  EXPECT_FALSE(form->WriteLogFileCheckBox->isVisible());
  EXPECT_FALSE(form->CheckBox_AutoHide->isVisible());
  EXPECT_TRUE(form->Button_Hide->isVisible());
  // Bevel and link panel keep to the right edge of the tool panel.
  EXPECT_EQ(form->Panel1->geometry(), QRect(656, 0, 133, 63));
  EXPECT_EQ(form->Bevel1->geometry().left(), 654);
  const auto items = form->PopupMenu->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text().toStdString(), "Show");
  EXPECT_TRUE(items[1]->isSeparator());
  EXPECT_EQ(items[2]->text().toStdString(), "Exit");
  EXPECT_EQ(form->Timer_Hide.interval(), 100);
  EXPECT_TRUE(form->Timer_Hide.isSingleShot());
}

TEST_F(MainFormTest, NamesItsFilesAfterTheProgramFile) {
  EXPECT_EQ(form->ProgramDir(), folder / "");
  EXPECT_EQ(form->IniFileName(), folder / "taliven.ini");
  EXPECT_EQ(form->LogFileName(), folder / "taliven.log");
}

TEST_F(MainFormTest, FirstShowWithoutSettingsTriesPort80) {
  Show();
  EXPECT_EQ(form->PortEdit->text().toStdString(), "80");
  EXPECT_EQ(ClientCountCaption(), "0 clients");
  EXPECT_FALSE(form->CheckBox_AutoHide->isChecked());
  EXPECT_FALSE(form->Timer_Hide.isActive());
  // Port 80 needs privileges and may be taken: either outcome must be shown.
  if (form->HttpServer.Listening()) {
    EXPECT_EQ(DisplayLines(), Lines{kWaiting});
    ExpectListeningControls();
  } else {
    const Lines lines = DisplayLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("*** Unable to listen on port 80: ", 0), 0u) << lines[0];
    ExpectAllControlsEnabled();
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "taliven.ini"));
}

TEST_F(MainFormTest, StartStopAndRestart) {
  ShowListening();
  EXPECT_EQ(form->PortEdit->text().toStdString(), port);
  EXPECT_EQ(ClientCountCaption(), "0 clients");
  ExpectListeningControls();
  EXPECT_TRUE(TTestClient(port).Connected());

  form->StopButton->click();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped}));
  ExpectStoppedControls();
  EXPECT_FALSE(TTestClient(port).Connected());

  form->StartButton->click();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped, kWaiting}));
  ExpectListeningControls();
  EXPECT_TRUE(TTestClient(port).Connected());
  EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, ShowingAgainStartsNothing) {
  ShowListening();
  form->StopButton->click();
  form->hide();
  form->show();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped}));
  EXPECT_FALSE(form->HttpServer.Listening());
}

TEST_F(MainFormTest, PortTextIsTrimmedForTheServerOnly) {
  ShowListening();
  form->StopButton->click();
  const std::string other = FreePort();
  form->PortEdit->setText(QString::fromStdString(" \t" + other + "  "));
  form->StartButton->click();
  EXPECT_TRUE(form->HttpServer.Listening());
  EXPECT_TRUE(TTestClient(other).Connected());
  EXPECT_EQ(form->PortEdit->text().toStdString(), " \t" + other + "  ");
  ASSERT_TRUE(form->close());
  EXPECT_NE(ReadSettings().find("\r\nPort=" + other + "\r\n"), std::string::npos);
}

TEST_F(MainFormTest, PortInUseIsReportedAndLeavesEveryControlEnabled) {
  const TPortBlocker blocker;
  WriteSettings("[Data]\r\nPort=" + blocker.Port() + "\r\n");
  Show();
  EXPECT_EQ(DisplayLines(), Lines{"*** Unable to listen on port " + blocker.Port() +
                                  ": Address already in use ***"});
  ExpectAllControlsEnabled();
  EXPECT_TRUE(errors.empty());
}

TEST_F(MainFormTest, PortThatIsNoPortIsReported) {
  ShowListening();
  form->StopButton->click();
  form->PortEdit->setText("http");
  form->ClearButton->click();
  form->StartButton->click();
  const Lines lines = DisplayLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("*** Unable to listen on port http: ", 0), 0u) << lines[0];
}

TEST_F(MainFormTest, CountsClientsComingAndGoing) {
  ShowListening();
  TTestClient first(port);
  TTestClient second(port);
  ASSERT_TRUE(WaitFor([&] { return ClientCountCaption() == "2 clients"; })) << ClientCountCaption();
  second.Close();
  ASSERT_TRUE(WaitFor([&] { return ClientCountCaption() == "1 clients"; })) << ClientCountCaption();
  first.Close();
  ASSERT_TRUE(WaitFor([&] { return ClientCountCaption() == "0 clients"; })) << ClientCountCaption();
}

TEST_F(MainFormTest, StopAbortsTheClients) {
  ShowListening();
  TTestClient client(port);
  ASSERT_TRUE(WaitFor([&] { return ClientCountCaption() == "1 clients"; }));
  form->StopButton->click();
  ASSERT_TRUE(WaitFor([&] { return ClientCountCaption() == "0 clients"; }));
  EXPECT_EQ(form->HttpServer.ClientCount(), 0);
}

TEST_F(MainFormTest, ClearEmptiesOnlyTheDisplay) {
  ShowListening();
  form->ClearButton->click();
  EXPECT_TRUE(DisplayLines().empty());
  EXPECT_TRUE(form->HttpServer.Listening());
  form->StopButton->click();
  EXPECT_EQ(DisplayLines(), Lines{kStopped});
}

TEST_F(MainFormTest, ClosingCreatesTheSettingsFileWithFiveKeysInOrder) {
  ShowListening();
  std::filesystem::remove(folder / "taliven.ini");
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadSettings(), "[Data]\r\nDocDir=" + folder / "" +
                                "\r\nDefaultDoc=index.htm\r\nPort=" + port +
                                "\r\nDisplayHeader=0\r\nLogToFile=0\r\n");
}

TEST_F(MainFormTest, ClosingWritesTheServersPortNotTheEditedField) {
  ShowListening();
  form->StopButton->click();
  form->PortEdit->setText("9");
  ASSERT_TRUE(form->close());
  EXPECT_NE(ReadSettings().find("\r\nPort=" + port + "\r\n"), std::string::npos);
}

TEST_F(MainFormTest, KeysThatAreNeverReadChangeNothing) {
  port = FreePort();
  WriteSettings(
      "; kept\r\n[Other]\r\nA=1\r\n\r\n[data]\r\nDocDir=/elsewhere/\r\nDefaultDoc=other.htm\r\n"
      "port=" +
      port + "\r\nDisplayHeader=1\r\nLogToFile=1\r\n");
  Show();
  EXPECT_EQ(form->HttpServer.DocDir, folder / "");
  EXPECT_EQ(form->HttpServer.DefaultDoc, "index.htm");
  EXPECT_FALSE(form->DisplayHeaderCheckBox->isChecked());
  EXPECT_FALSE(form->WriteLogFileCheckBox->isChecked());
  EXPECT_FALSE(std::filesystem::exists(folder / "taliven.log"));
  ASSERT_TRUE(form->close());
  EXPECT_EQ(ReadSettings(), "; kept\r\n[Other]\r\nA=1\r\n\r\n[data]\r\nDocDir=" + folder / "" +
                                "\r\nDefaultDoc=index.htm\r\nport=" + port +
                                "\r\nDisplayHeader=0\r\nLogToFile=0\r\n");
}

TEST_F(MainFormTest, AutoHideIsWrittenBackAndHidesTheWindowOnce) {
  port = FreePort();
  WriteSettings("[Data]\r\nPort=" + port + "\r\nAutoHide=2\r\n");
  Show();
  EXPECT_TRUE(form->CheckBox_AutoHide->isChecked());
  EXPECT_NE(ReadSettings().find("AutoHide=1\r\n"), std::string::npos);
  EXPECT_EQ(DisplayLines(), Lines{kWaiting});
  ASSERT_TRUE(WaitFor([&] { return !form->isVisible(); }));
  form->PopItem_Show->trigger();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->Timer_Hide.isActive());
}

TEST_F(MainFormTest, AnUnwritableSettingsFileKeepsTheWindowOpen) {
  ShowListening();
  std::filesystem::remove(folder / "taliven.ini");
  std::filesystem::create_directory(folder / "taliven.ini");
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(errors, Lines{"Unable to write to " + folder / "taliven.ini"});
}

TEST_F(MainFormTest, LinksOpenTheSiteHereAndOnTheNetwork) {
  ShowListening();
  QTest::mouseClick(form->Image_Banner, Qt::LeftButton);
  form->PngSpeedButton1->click();
  std::string host = platform::FirstNonLoopbackIPv4();
  if (host.empty()) host = "localhost";
  EXPECT_EQ(opened, (Lines{"http://localhost:" + port + "/", "http://" + host + ":" + port + "/"}));
}

}  // namespace
}  // namespace app
