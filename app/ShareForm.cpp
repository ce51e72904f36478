/*
 * Each refresh asks the source for the target and redraws only when it differs from the last one
 * shown. Redrawing rebuilds the address rows and keeps the chosen address if it is still offered.
 * It then shows that address's code, or the words that explain why there is none. The refresh
 * timer runs only while the window is visible, and a single-shot timer puts the copy button's
 * caption back.
 */
#include "app/ShareForm.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace app {

namespace {

// Checking again costs one listing of the interfaces and one read of the routing table.
constexpr std::chrono::milliseconds kRefreshInterval{1000};
constexpr std::chrono::milliseconds kCopiedCaptionTime{1500};

}  // namespace

TShareForm::TShareForm(TShareView& view, platform::MessageLoop& loop,
                       std::function<TShareTarget()> source,
                       std::function<void(bool)> listFoldersClick, TUrlOpener& opener)
    : FView(view),
      FSource(std::move(source)),
      FListFoldersClick(std::move(listFoldersClick)),
      FOpener(opener),
      FRefreshTimer(loop),
      FCopiedTimer(loop) {
  FRefreshTimer.SetInterval(kRefreshInterval);
  FRefreshTimer.OnTimer = [this] { Refresh(); };
  FCopiedTimer.SetInterval(kCopiedCaptionTime);
  FCopiedTimer.SetSingleShot(true);
  FCopiedTimer.OnTimer = [this] { FView.SetCopyCaption(kCopyCaption); };
}

void TShareForm::Show() {
  Refresh();
  FView.ShowInFront();
  FRefreshTimer.Start();
}

void TShareForm::VisibilityChange(bool visible) {
  if (!visible) {
    FRefreshTimer.Stop();
  } else if (!FRefreshTimer.IsActive()) {
    FRefreshTimer.Start();
  }
}

void TShareForm::Refresh() {
  TShareTarget target = FSource();
  // Before the first refresh FTarget is empty, so the comparison fails and the target is always
  // shown once.
  if (FTarget == target) return;  // unchanged: no flicker, and the choice stays
  FTarget = std::move(target);
  ShowTarget();
}

void TShareForm::ShowTarget() {
  FView.SetListFoldersChecked(FTarget->listFolders);
  FUrls = ShareUrls(*FTarget);
  // The address chosen before, else the first (the preferred host's).
  const auto chosen = std::find(FUrls.begin(), FUrls.end(), FChosenUrl);
  // If the earlier choice is the second row and still offered, row is 1; if it is gone, row is 0;
  // with no addresses, row is -1.
  const int row = chosen != FUrls.end() ? static_cast<int>(chosen - FUrls.begin())
                  : FUrls.empty()       ? -1
                                        : 0;
  FView.ShowAddresses(FUrls, row);
  // The chosen address is taken from the row, so an address no longer offered gives way to the row
  // shown.
  AddressListChange(row);
}

void TShareForm::AddressListChange(int row) {
  const bool listed = row >= 0 && static_cast<std::size_t>(row) < FUrls.size();
  FChosenUrl = listed ? FUrls[static_cast<std::size_t>(row)] : "";
  ShowChosenCode();
}

void TShareForm::ShowChosenCode() {
  FView.EnableAddressButtons(!FChosenUrl.empty());
  const std::string words = NoCodeWords(*FTarget, FChosenUrl);
  if (words.empty()) {
    FView.ShowCode(FChosenUrl);
  } else {
    FView.ShowWords(words);
  }
}

void TShareForm::ListFoldersCheckBoxClick(bool checked) {
  FListFoldersClick(checked);
  // The source then reads the changed setting, so the box shows the state the setting actually
  // took.
  Refresh();
}

void TShareForm::CopyButtonClick() {
  FView.CopyToClipboard(FChosenUrl);
  FView.SetCopyCaption(kCopiedCaption);
  FCopiedTimer.Start();
}

void TShareForm::OpenButtonClick() {
  FOpener.OpenUrl(FChosenUrl);
}

}  // namespace app
