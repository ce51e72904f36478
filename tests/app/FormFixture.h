// A main window on a program file in a temporary folder, joined to its own message loop, with a
// recording browser opener, error report, notification area and desktop, plus small helpers to
// talk to it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "RecordingDesktop.h"
#include "RecordingNotifyArea.h"
#include "app/qt/LoopNotifier.h"
#include "app/qt/MainForm.h"
#include "app/qt/PlainTextLines.h"
#include "platform/MessageLoop.h"
#include "tests/form/RecordingUrlOpener.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempFolder.h"

namespace app {

// Waits, handling the events of both loops, until condition holds; false after 5 seconds.
template <class Condition>
bool WaitFor(Condition condition) {
  return QTest::qWaitFor(condition, 5000);
}

// A free TCP port on this machine (the socket that found it is closed at once).
int FreePort();

// The whole content of a file; "" when it cannot be read.
std::string ReadFile(const std::string& path);

// A socket listening on 0.0.0.0 at a free port, so that nobody else can.
class TPortBlocker {
 public:
  TPortBlocker();
  ~TPortBlocker();
  TPortBlocker(const TPortBlocker&) = delete;
  TPortBlocker& operator=(const TPortBlocker&) = delete;
  int Port() const { return port_; }

 private:
  int port_ = 0;  // before fd_: the binding fills it in
  int fd_ = -1;
};

inline const std::string kWaiting = "Server is waiting for connections";

class FormFixture : public ::testing::Test {
 protected:
  FormFixture();
  ~FormFixture() override;

  // The full path of a file in the program's folder.
  std::string InFolder(const std::string& name) const { return (folder.Path() / name).string(); }
  // Writes the settings file before the window is first shown.
  void WriteSettings(const std::string& content) { folder.WriteFile("taliven.ini", content); }
  std::string ReadSettings() const { return ReadFile(InFolder("taliven.ini")); }
  // Shows the window, which runs its first-show start-up.
  void Show();
  // Shows the window with port 0 stored, so that the server listens on a free port, and keeps
  // that port.
  void ShowListening();
  // The bytes that the server sends for a request on a fresh connection, once it has ended its
  // sending.
  std::string Fetch(const std::string& request);
  // The display's lines, the pending ones shown first.
  std::vector<std::string> DisplayLines() const {
    form->Form().ShowPendingActivityLines();
    return TextLines(*form->DisplayMemo);
  }
  std::string ClientCountCaption() const { return form->ClientCountLabel->text().toStdString(); }

  testing_support::TempFolder folder;
  platform::MessageLoop loop;
  std::vector<std::string> opened;  // addresses given to the browser opener
  std::vector<std::string> errors;  // texts given to the error report
  TRecordingNotifyArea notifyArea;  // outlives the window, which removes its icon when it goes
  TRecordingDesktop desktop;
  std::unique_ptr<TQtFormView> form;
  std::unique_ptr<TLoopNotifier> notifier;
  int port = 0;  // the port listened on, after ShowListening
};

}  // namespace app
