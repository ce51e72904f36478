// What the share window's behaviour asks of the toolkit that shows it: the address list, the code
// or the words in its place, the buttons, the folder-listing box, the clipboard and the window.
// The behaviour itself lives in TShareForm, once for every toolkit.
#pragma once

#include <string>
#include <vector>

namespace app {

class TShareView {
 public:
  virtual ~TShareView() = default;

  // Fills the address list with urls and chooses the row given (-1: none), without reporting
  // the choice back as the user's.
  virtual void ShowAddresses(const std::vector<std::string>& urls, int chosenRow) = 0;
  // Shows the QR code of url in the code's room.
  virtual void ShowCode(const std::string& url) = 0;
  // Shows words in the code's room instead of a code.
  virtual void ShowWords(const std::string& words) = 0;
  // Copy and Open, which act on the chosen address.
  virtual void EnableAddressButtons(bool enabled) = 0;
  virtual void SetCopyCaption(const std::string& caption) = 0;
  // Changes the folder-listing box's state without running its click handler.
  virtual void SetListFoldersChecked(bool checked) = 0;
  virtual void CopyToClipboard(const std::string& text) = 0;
  // Shows the window, raised above the others and active.
  virtual void ShowInFront() = 0;
};

}  // namespace app
