// A view without a toolkit: it keeps the controls' texts and states, the display's lines and
// what the form asked of the window, so that the form's handlers run in a plain test.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/FormView.h"
#include "app/TalivenForm.h"
#include "app/UrlOpener.h"
#include "tests/app/DisplayModel.h"
#include "tests/form/RecordingUrlOpener.h"

namespace app {

class TRecordingFormView final : public TFormView {
 public:
  // The form whose close handling a close request runs; set once it is made.
  TTalivenForm* Form = nullptr;

  std::string Port = "PortEdit";
  bool PortEnabled = true;
  bool StartEnabled = true;
  bool StopEnabled = true;
  std::array<bool, 3> Checked{};
  std::string ClientCount = "0";
  std::vector<std::string> Lines;
  bool Visible = false;
  bool Minimized = false;
  bool NotifyArea = true;
  bool Closed = false;
  int Quits = 0;
  std::vector<std::string> Messages;  // error message boxes
  int ShareShowings = 0;
  std::function<TShareTarget()> ShareSource;   // what the share window was given to show
  std::function<void(bool)> ListFoldersClick;  // what a click on its listing box runs

  std::string PortText() const override { return Port; }
  void SetPortText(const std::string& text) override { Port = text; }
  void ShowServerState(bool listening) override {
    PortEnabled = !listening;
    StartEnabled = !listening;
    StopEnabled = listening;
  }
  bool IsChecked(TFormCheckBox box) const override { return Checked[Index(box)]; }
  void SetCheckedQuietly(TFormCheckBox box, bool checked) override {
    Checked[Index(box)] = checked;
  }
  void SetClientCountText(const std::string& text) override { ClientCount = text; }
  void ClearActivityDisplay() override { Lines.clear(); }
  // The display's line rule as the toolkits' displays are checked against it.
  void AppendActivityLines(const std::vector<std::string>& texts, int) override {
    Lines = LineByLine(std::move(Lines), texts);
  }
  void AppendActivityLineAsIs(const std::string& text) override { Lines.push_back(text); }
  void SetFormVisible(bool visible) override {
    Visible = visible;
    if (visible) Minimized = false;
  }
  void MinimizeForm() override { Minimized = true; }
  bool HasNotifyArea() const override { return NotifyArea; }
  // Runs the close handling whether the window is shown or hidden, as both toolkits do.
  bool CloseForm() override {
    if (Closed) return true;
    Closed = Form->FormCloseQuery();
    if (Closed) Visible = false;
    return Closed;
  }
  void QuitProgram() override { ++Quits; }
  void ShowErrorMessage(const std::string& text) override { Messages.push_back(text); }
  void ShowShareWindow(std::function<TShareTarget()> source,
                       std::function<void(bool)> listFoldersClick, TUrlOpener&) override {
    ++ShareShowings;
    ShareSource = std::move(source);
    ListFoldersClick = std::move(listFoldersClick);
  }

 private:
  static std::size_t Index(TFormCheckBox box) { return static_cast<std::size_t>(box); }
};

}  // namespace app
