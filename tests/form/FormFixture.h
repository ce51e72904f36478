// A form on a recording view, on a program file in a temporary folder, with its own message
// loop, a recording browser opener and error report: the form's handlers without a toolkit.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/TalivenForm.h"
#include "platform/MessageLoop.h"
#include "tests/form/RecordingFormView.h"
#include "tests/support/TempFolder.h"

namespace app {

inline const std::string kWaiting = "Server is waiting for connections";

class RecordedFormFixture : public ::testing::Test {
 protected:
  RecordedFormFixture();

  // The full path of a file in the program's folder.
  std::string InFolder(const std::string& name) const { return (folder.Path() / name).string(); }
  // Writes the settings file before the window is first shown.
  void WriteSettings(const std::string& content) { folder.WriteFile("taliven.ini", content); }
  std::string ReadSettings() const;
  // Shows the window as a toolkit does, which runs the first-show start-up.
  void Show();
  // Shows the window with port 0 stored, so that the server listens on a free port, and keeps
  // that port.
  void ShowListening();
  // A control's click as the view passes it on.
  void Click(void (TTalivenForm::*handler)()) { form->Guarded(handler); }
  // A box set by the user: a change runs its click handler, as the toolkits' boxes do.
  void SetChecked(TFormCheckBox box, bool checked);
  // Runs the loop until condition holds; false after 5 seconds. An error that escapes a handler
  // of the loop goes to errors, as the program reports it.
  bool WaitFor(const std::function<bool()>& condition);
  // The bytes that the server sends for a request on a fresh connection, once it has ended its
  // sending.
  std::string Fetch(const std::string& request);
  // The display's lines, the pending ones shown first.
  std::vector<std::string> DisplayLines() const {
    form->ShowPendingActivityLines();
    return view.Lines;
  }

  testing_support::TempFolder folder;
  platform::MessageLoop loop;
  std::vector<std::string> opened;  // addresses given to the browser opener
  std::vector<std::string> errors;  // texts given to the error report
  TRecordingFormView view;
  std::unique_ptr<TTalivenForm> form;  // after the view and the loop: it goes before them
  int port = 0;                        // the port listened on, after ShowListening
};

}  // namespace app
