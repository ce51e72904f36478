// The form's handlers on a recording view: first showing, START, STOP, CLEAR, the client count,
// closing with the settings file, and the error report.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/form/FormFixture.h"
#include "tests/support/RawClient.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;
using testing_support::RawClient;

// The display line that follows STOP.
const std::string kStopped = "Server stopped";

class FormHandlersTest : public RecordedFormFixture {
 protected:
  // Connects a client and waits until the form has counted it.
  std::unique_ptr<RawClient> Connect(const std::string& expectedCaption) {
    // The client connects when it is made; the form counts it only when the loop runs, so the
    // caption is waited for.
    auto client = std::make_unique<RawClient>(port);
    EXPECT_TRUE(WaitFor([&] { return view.ClientCount == expectedCaption; })) << view.ClientCount;
    return client;
  }

  // ShowServerState enables the port edit and START only while not listening and STOP only while
  // listening; a view where it was never called keeps all three enabled.
  void ExpectControls(bool portEdit, bool start, bool stop) const {
    EXPECT_EQ(view.PortEnabled, portEdit);
    EXPECT_EQ(view.StartEnabled, start);
    EXPECT_EQ(view.StopEnabled, stop);
  }
};

TEST_F(FormHandlersTest, NamesItsFilesAfterTheProgramFile) {
  // InFolder("") gives the folder with a trailing separator, which is how ProgramDir is expected
  // to end.
  EXPECT_EQ(form->ProgramDir(), InFolder(""));
  EXPECT_EQ(form->IniFileName(), InFolder("taliven.ini"));
  EXPECT_EQ(form->LogFileName(), InFolder("taliven.log"));
}

TEST_F(FormHandlersTest, FirstShowWithoutSettingsTriesPort80) {
  Show();
  // Without a settings file the port is 80, and showing alone writes no settings file.
  EXPECT_EQ(view.Port, "80");
  EXPECT_EQ(view.ClientCount, "0 clients");
  EXPECT_FALSE(view.IsChecked(TFormCheckBox::AutoHide));
  EXPECT_FALSE(form->Timer_Hide.IsActive());
  // Port 80 needs privileges and may be taken: either outcome must be visible.
  if (form->HttpServer.IsListening()) {
    EXPECT_EQ(DisplayLines(), Lines{kWaiting});
    ExpectControls(false, false, true);
  } else {
    const Lines lines = DisplayLines();
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 is a prefix check, since the reason after the colon depends on the
    // system.
    EXPECT_EQ(lines[0].rfind("*** Unable to listen on port 80: ", 0), 0u) << lines[0];
    // All three stay enabled because the failed first start did not change the view's initial
    // states.
    ExpectControls(true, true, true);
  }
  EXPECT_FALSE(std::filesystem::exists(InFolder("taliven.ini")));
}

TEST_F(FormHandlersTest, ServesItsOwnFolderAtOnce) {
  folder.WriteFile("index.htm", "<p>home</p>");
  ShowListening();
  EXPECT_EQ(view.Port, "0");
  EXPECT_EQ(view.ClientCount, "0 clients");
  ExpectControls(false, false, true);
  // With no settings for them, the folder is the program's own and index.htm answers "/".
  const std::string answer = Fetch("GET / HTTP/1.0\r\n\r\n");
  EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\n<p>home</p>")) << answer;
}

TEST_F(FormHandlersTest, StopAndStartAgain) {
  ShowListening();
  Click(&TTalivenForm::StopButtonClick);
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped}));
  ExpectControls(true, true, false);
  // Once stopped, nothing listens on the port, so connecting throws.
  EXPECT_THROW(RawClient{port}, std::runtime_error);

  Click(&TTalivenForm::StartButtonClick);
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped, kWaiting}));
  ExpectControls(false, false, true);
  // Listening on port 0 again binds a new free port, so it is read again before connecting.
  port = form->HttpServer.BoundPort();
  Connect("1 clients");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormHandlersTest, ShowingAgainStartsNothing) {
  ShowListening();
  Click(&TTalivenForm::StopButtonClick);
  view.Visible = false;
  // The start-up runs on the first showing only, so showing the window again leaves the server
  // stopped and adds no line.
  Show();
  EXPECT_EQ(DisplayLines(), (Lines{kWaiting, kStopped}));
  EXPECT_FALSE(form->HttpServer.IsListening());
}

TEST_F(FormHandlersTest, PortTextIsTrimmedForTheServerOnly) {
  ShowListening();
  Click(&TTalivenForm::StopButtonClick);
  view.Port = " \t0  ";
  // The server gets the port with its blanks trimmed; the field keeps the text as typed, and
  // closing stores the trimmed port.
  Click(&TTalivenForm::StartButtonClick);
  EXPECT_TRUE(form->HttpServer.IsListening());
  EXPECT_EQ(form->HttpServer.Port(), "0");
  EXPECT_EQ(view.Port, " \t0  ");
  ASSERT_TRUE(view.CloseForm());
  EXPECT_NE(ReadSettings().find("\r\nPort=0\r\n"), std::string::npos);
}

TEST_F(FormHandlersTest, PortThatIsNoNumberIsReported) {
  ShowListening();
  Click(&TTalivenForm::StopButtonClick);
  view.Port = "http";
  // CLEAR before START leaves only the failure line to check; the controls stay as they were while
  // stopped.
  Click(&TTalivenForm::ClearButtonClick);
  Click(&TTalivenForm::StartButtonClick);
  const Lines lines = DisplayLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("*** Unable to listen on port http: ", 0), 0u) << lines[0];
  ExpectControls(true, true, false);
}

TEST_F(FormHandlersTest, CountsClientsComingAndGoing) {
  ShowListening();
  auto first = Connect("1 clients");
  auto second = Connect("2 clients");
  // Each closed connection lowers the caption by one once the loop has seen it.
  second->Close();
  EXPECT_TRUE(WaitFor([&] { return view.ClientCount == "1 clients"; })) << view.ClientCount;
  first->Close();
  EXPECT_TRUE(WaitFor([&] { return view.ClientCount == "0 clients"; })) << view.ClientCount;
}

TEST_F(FormHandlersTest, StopAbortsTheClients) {
  ShowListening();
  auto client = Connect("1 clients");
  // STOP drops connected clients as well, both in the caption and in the server's own count.
  Click(&TTalivenForm::StopButtonClick);
  EXPECT_TRUE(WaitFor([&] { return view.ClientCount == "0 clients"; }));
  EXPECT_EQ(form->HttpServer.ClientCount(), 0);
}

TEST_F(FormHandlersTest, ClearEmptiesOnlyTheDisplay) {
  ShowListening();
  // CLEAR leaves the server listening, and later lines still appear on the emptied display.
  Click(&TTalivenForm::ClearButtonClick);
  EXPECT_TRUE(DisplayLines().empty());
  EXPECT_TRUE(form->HttpServer.IsListening());
  Click(&TTalivenForm::StopButtonClick);
  EXPECT_EQ(DisplayLines(), Lines{kStopped});
}

TEST_F(FormHandlersTest, ClosingCreatesTheSettingsFileWithSixKeysInOrder) {
  ShowListening();
  // ShowListening wrote the settings file; removing it shows that closing writes all six keys in
  // this order, with DocDir as the program folder.
  std::filesystem::remove(InFolder("taliven.ini"));
  ASSERT_TRUE(view.CloseForm());
  EXPECT_EQ(ReadSettings(), "[Data]\r\nDocDir=" + InFolder("") +
                                "\r\nDefaultDoc=index.htm\r\nPort=0\r\nDisplayHeader=0\r\n"
                                "LogToFile=0\r\nListFolders=0\r\n");
}

TEST_F(FormHandlersTest, ClosingWritesTheServersPortNotTheEditedField) {
  ShowListening();
  Click(&TTalivenForm::StopButtonClick);
  // The port is taken from the server rather than from the field, so a port typed while stopped is
  // not stored.
  view.Port = "9";
  ASSERT_TRUE(view.CloseForm());
  EXPECT_NE(ReadSettings().find("\r\nPort=0\r\n"), std::string::npos);
}

TEST_F(FormHandlersTest, KeysThatAreNeverReadChangeNothing) {
  folder.WriteFile("index.htm", "ours");
  const std::string elsewhere = folder.MakeFolder("elsewhere") + "/";
  folder.WriteFile("elsewhere/other.htm", "theirs");
  // The section name and "port" are matched without regard to case and read, while DocDir,
  // DefaultDoc, DisplayHeader and LogToFile are not read. On closing those keys get the form's own
  // values, and the comment, the other section and the key's case are kept.
  WriteSettings("; kept\r\n[Other]\r\nA=1\r\n\r\n[data]\r\nDocDir=" + elsewhere +
                "\r\nDefaultDoc=other.htm\r\nport=0\r\nDisplayHeader=1\r\nLogToFile=1\r\n");
  Show();
  port = form->HttpServer.BoundPort();
  EXPECT_TRUE(Fetch("GET / HTTP/1.0\r\n\r\n").ends_with("\r\n\r\nours"));
  EXPECT_FALSE(view.IsChecked(TFormCheckBox::DisplayHeader));
  EXPECT_FALSE(view.IsChecked(TFormCheckBox::WriteLogFile));
  EXPECT_FALSE(std::filesystem::exists(InFolder("taliven.log")));
  ASSERT_TRUE(view.CloseForm());
  EXPECT_EQ(ReadSettings(), "; kept\r\n[Other]\r\nA=1\r\n\r\n[data]\r\nDocDir=" + InFolder("") +
                                "\r\nDefaultDoc=index.htm\r\nport=0\r\nDisplayHeader=0\r\n"
                                "LogToFile=0\r\nListFolders=0\r\n");
}

// Each close attempt runs the close handling; its report follows once the close event is over.
TEST_F(FormHandlersTest, AnUnwritableSettingsFileKeepsTheWindowOpen) {
  ShowListening();
  std::filesystem::remove(InFolder("taliven.ini"));
  // A folder in the settings file's place makes writing it fail.
  std::filesystem::create_directory(InFolder("taliven.ini"));
  const std::string report = "Unable to write to " + InFolder("taliven.ini");
  // The failed close keeps the window open, and its report comes only once the loop runs after the
  // close event, so errors is still empty at this point.
  EXPECT_FALSE(view.CloseForm());
  EXPECT_TRUE(view.Visible);
  EXPECT_TRUE(errors.empty());
  ASSERT_TRUE(WaitFor([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, Lines{report});
  // Each further close attempt fails again and adds the same report.
  EXPECT_FALSE(view.CloseForm());
  ASSERT_TRUE(WaitFor([&] { return errors.size() == 2; }));
  EXPECT_EQ(errors, (Lines{report, report}));
}

// A termination signal ends the program after the close handling, even when it failed.
TEST_F(FormHandlersTest, ATerminationClosesTheLogWhateverTheSettingsWriteDid) {
  ShowListening();
  SetChecked(TFormCheckBox::WriteLogFile, true);
  std::filesystem::remove(InFolder("taliven.ini"));
  std::filesystem::create_directory(InFolder("taliven.ini"));
  const std::string report = "Unable to write to " + InFolder("taliven.ini");
  ::testing::internal::CaptureStderr();
  // Even though the settings write fails, termination still closes the log and writes its "Closed"
  // line.
  form->CloseForTermination();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), report + "\n");
  EXPECT_EQ(errors, Lines{report});
  EXPECT_NE(testing_support::ReadWholeFile(InFolder("taliven.log")).find("Log file Closed.]"),
            std::string::npos);
}

}  // namespace
}  // namespace app
