// A main window on a program file in a temporary folder, joined to its own message loop, with a
// recording browser opener and error report, plus small helpers to talk to it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/LoopNotifier.h"
#include "app/MainForm.h"
#include "app/MemoLines.h"
#include "platform/MessageLoop.h"
#include "tests/platform/TempFolder.h"

namespace app {

// Remembers the addresses it was asked to open instead of starting a browser.
class TRecordingUrlOpener final : public TUrlOpener {
 public:
  explicit TRecordingUrlOpener(std::vector<std::string>& opened) : opened_(opened) {}
  void OpenUrl(const std::string& url) override { opened_.push_back(url); }

 private:
  std::vector<std::string>& opened_;
};

// Waits, handling the events of both loops, until condition holds; false after 5 seconds.
template <class Condition>
bool WaitFor(Condition condition) {
  return QTest::qWaitFor(condition, 5000);
}

// A free TCP port on this machine, as text (the listening socket is closed at once).
std::string FreePort();

// A plain TCP client on 127.0.0.1, closed when destroyed.
class TTestClient {
 public:
  explicit TTestClient(const std::string& port);
  ~TTestClient();
  TTestClient(const TTestClient&) = delete;
  TTestClient& operator=(const TTestClient&) = delete;
  bool Connected() const { return fd_ >= 0; }
  void Close();

 private:
  int fd_ = -1;
};

// A socket listening on 0.0.0.0 at a free port, so that nobody else can.
class TPortBlocker {
 public:
  TPortBlocker();
  ~TPortBlocker();
  TPortBlocker(const TPortBlocker&) = delete;
  TPortBlocker& operator=(const TPortBlocker&) = delete;
  const std::string& Port() const { return port_; }

 private:
  int fd_ = -1;
  std::string port_;
};

class FormFixture : public ::testing::Test {
 protected:
  FormFixture();
  ~FormFixture() override;

  // Writes the settings file before the window is first shown.
  void WriteSettings(const std::string& content);
  std::string ReadSettings() const;
  // Shows the window, which runs its first-show start-up.
  void Show();
  std::vector<std::string> DisplayLines() const { return MemoLines(*form->DisplayMemo); }
  std::string ClientCountCaption() const { return form->ClientCountLabel->text().toStdString(); }

  platform::TempFolder folder;
  platform::MessageLoop loop;
  std::vector<std::string> opened;  // addresses given to the browser opener
  std::vector<std::string> errors;  // texts given to the error report
  std::unique_ptr<TTalivenForm> form;
  std::unique_ptr<TLoopNotifier> notifier;
};

}  // namespace app
