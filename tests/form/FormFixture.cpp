/*
 * Builds a form on a recording view and its own message loop, with its program file in a temporary
 * folder, and gives the tests helpers that act as a toolkit would. Clicks go through the form's
 * Guarded, setting a box runs its click handler, and WaitFor runs the loop until a condition
 * holds. Fetch combines a raw client with WaitFor to collect one whole answer from the server.
 */
#include "tests/form/FormFixture.h"

#include <chrono>
#include <exception>

#include "tests/support/RawClient.h"

namespace app {

RecordedFormFixture::RecordedFormFixture() {
  // The program file is "taliven" in the temporary folder, which is where the settings and log
  // files are named from.
  form = std::make_unique<TTalivenForm>(view, loop, InFolder("taliven"),
                                        std::make_unique<TRecordingUrlOpener>(opened));
  // CloseForm on the view calls the form's FormCloseQuery, so the view needs the form before any
  // test closes it.
  view.Form = form.get();
  form->OnErrorReport = [this](const std::string& text) { errors.push_back(text); };
}

std::string RecordedFormFixture::ReadSettings() const {
  return testing_support::ReadWholeFile(InFolder("taliven.ini"));
}

void RecordedFormFixture::Show() {
  view.Visible = true;
  Click(&TTalivenForm::FormShow);
}

void RecordedFormFixture::ShowListening() {
  // Port 0 makes the server bind a free port, which is read back once the window has been shown.
  WriteSettings("[Data]\r\nPort=0\r\n");
  Show();
  ASSERT_EQ(DisplayLines(), std::vector<std::string>{kWaiting});
  port = form->HttpServer.BoundPort();
}

void RecordedFormFixture::SetChecked(TFormCheckBox box, bool checked) {
  // A box set to its current state runs no handler, as with a toolkit's box.
  if (view.IsChecked(box) == checked) return;
  // The state is set before the handler runs, so the handler reads the new state.
  view.SetCheckedQuietly(box, checked);
  switch (box) {
    case TFormCheckBox::DisplayHeader:
      // DisplayHeader has no handler; the form reads the box each time it lists header lines.
      break;
    case TFormCheckBox::WriteLogFile:
      Click(&TTalivenForm::WriteLogFileCheckBoxClick);
      break;
    case TFormCheckBox::AutoHide:
      Click(&TTalivenForm::CheckBox_AutoHideClick);
      break;
  }
}

bool RecordedFormFixture::WaitFor(const std::function<bool()>& condition) {
  // The deadline is fixed once, so retries after an exception share the same 5 seconds rather than
  // starting them again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    try {
      return testing_support::RunLoopUntil(loop, condition,
                                           std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline - std::chrono::steady_clock::now()));
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  }
}

std::string RecordedFormFixture::Fetch(const std::string& request) {
  testing_support::RawClient client(port);
  client.Send(request);
  client.ShutdownSend();  // a kept connection ends once it has answered
  // Poll is run on the loop until the client has received the end of the answer; a timeout fails
  // the test but still returns what arrived.
  EXPECT_TRUE(WaitFor([&] { return client.Poll(); })) << "no end of the answer to " << request;
  return client.Received();
}

}  // namespace app
