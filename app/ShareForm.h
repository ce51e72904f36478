// What the share window does, whatever toolkit shows it: it reads what to offer another device,
// keeps the chosen address while it is still offered, shows its code or the words that say why
// there is none, follows the server and the network while it is shown, and copies or opens the
// chosen address. A toolkit's share window is its TShareView: it makes the form once its controls
// exist and calls its handlers when they are used.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/LoopTimer.h"
#include "app/ShareTarget.h"
#include "app/ShareView.h"
#include "app/UrlOpener.h"
#include "platform/MessageLoop.h"

namespace app {

// The share window's texts, in every toolkit (the folder-listing box's is kListFoldersCaption).
inline constexpr const char* kShareTitle = "Open on another device";
inline constexpr const char* kShareHeading = "Open this site on a phone, a tablet or a TV";
inline constexpr const char* kShareHint =
    "Point the device's camera at the code, or type the address into its browser. The device "
    "must be on the same network as this computer.";
inline constexpr const char* kCopyCaption = "Copy address";
inline constexpr const char* kCopiedCaption = "Copied";
inline constexpr const char* kOpenCaption = "Open in browser";
inline constexpr const char* kCloseCaption = "Close";

class TShareForm final {
 public:
  // The form asks source for the target when it is shown, and again each second while it is
  // shown; a click on the folder-listing box goes to listFoldersClick with the box's new state.
  // The view, the loop and the opener must outlive it.
  TShareForm(TShareView& view, platform::MessageLoop& loop, std::function<TShareTarget()> source,
             std::function<void(bool)> listFoldersClick, TUrlOpener& opener);
  TShareForm(const TShareForm&) = delete;
  TShareForm& operator=(const TShareForm&) = delete;

  // Reads the target again and shows the window in front.
  void Show();
  // The window was shown or hidden, also by the toolkit: it follows the target only while shown.
  void VisibilityChange(bool visible);
  // Reads the target again; the chosen address stays chosen while it is still offered.
  void Refresh();
  // The chosen address, "" when there is none.
  const std::string& ChosenUrl() const { return FChosenUrl; }

  // The user chose the address list's row (-1: none).
  void AddressListChange(int row);
  // The folder-listing box, clicked to the state given: the setting changes, and the box then
  // shows what it became.
  void ListFoldersCheckBoxClick(bool checked);
  void CopyButtonClick();
  void OpenButtonClick();

 private:
  void ShowTarget();
  void ShowChosenCode();

  TShareView& FView;
  const std::function<TShareTarget()> FSource;
  const std::function<void(bool)> FListFoldersClick;
  TUrlOpener& FOpener;
  std::optional<TShareTarget> FTarget;  // none before the first refresh
  std::vector<std::string> FUrls;       // the address list's rows
  std::string FChosenUrl;
  TLoopTimer FRefreshTimer;
  TLoopTimer FCopiedTimer;  // puts the copy button's caption back
};

}  // namespace app
