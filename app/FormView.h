// What the monitor window's handlers ask of the toolkit that shows it: the controls' texts and
// states, the activity display, the window's visibility, the error report and the share window.
// The handlers themselves live in TTalivenForm, once for every toolkit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ShareTarget.h"
#include "app/UrlOpener.h"

namespace app {

enum class TFormCheckBox { DisplayHeader, WriteLogFile, AutoHide };

class TFormView {
 public:
  virtual ~TFormView() = default;

  virtual std::string PortText() const = 0;
  virtual void SetPortText(const std::string& text) = 0;
  // The port field and START are enabled while the server is stopped, STOP while it listens.
  virtual void ShowServerState(bool listening) = 0;
  virtual bool IsChecked(TFormCheckBox box) const = 0;
  // Changes the box's state without running its click handler.
  virtual void SetCheckedQuietly(TFormCheckBox box, bool checked) = 0;
  virtual void SetClientCountText(const std::string& text) = 0;

  virtual void ClearActivityDisplay() = 0;
  // Appends the texts as the display's line rule says (see PlanDisplayChange), then shows the
  // newest line; the display is repainted once for all of them.
  virtual void AppendActivityLines(const std::vector<std::string>& texts, int limit) = 0;
  // Appends one text as a last line, neither trimmed to the limit nor scrolled to.
  virtual void AppendActivityLineAsIs(const std::string& text) = 0;

  virtual void SetFormVisible(bool visible) = 0;
  virtual void MinimizeForm() = 0;
  // Whether the desktop has a notification area, where the icon brings a hidden window back.
  virtual bool HasNotifyArea() const = 0;
  // Asks the window to close, which runs TTalivenForm::FormCloseQuery; false when it stays.
  virtual bool CloseForm() = 0;
  // Ends the toolkit's loop, so that the program ends.
  virtual void QuitProgram() = 0;

  virtual void ShowErrorMessage(const std::string& text) = 0;
  // Shows the share window in front, made at its first showing; it asks source for what to
  // offer, tells a click on its folder-listing box to listFoldersClick (with the box's new
  // state) and opens addresses with opener, which outlives the view.
  virtual void ShowShareWindow(std::function<TShareTarget()> source,
                               std::function<void(bool)> listFoldersClick, TUrlOpener& opener) = 0;
};

}  // namespace app
