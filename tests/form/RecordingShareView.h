// A share window without a toolkit: it keeps what the share form shows, so that the form's
// handlers run in a plain test.
#pragma once

#include <string>
#include <vector>

#include "app/ShareForm.h"
#include "app/ShareView.h"

namespace app {

class TRecordingShareView final : public TShareView {
 public:
  std::vector<std::string> Addresses;
  int ChosenRow = -1;
  std::string Code;   // the address whose code is shown; "" while words stand for it
  std::string Words;  // the words shown instead of a code; "" while a code is shown
  bool AddressButtonsEnabled = true;
  std::string CopyCaption = kCopyCaption;
  bool ListFoldersChecked = false;
  std::string Clipboard;
  int Showings = 0;

  void ShowAddresses(const std::vector<std::string>& urls, int chosenRow) override {
    Addresses = urls;
    ChosenRow = chosenRow;
  }
  void ShowCode(const std::string& url) override {
    Code = url;
    Words.clear();
  }
  void ShowWords(const std::string& words) override {
    Words = words;
    Code.clear();
  }
  void EnableAddressButtons(bool enabled) override { AddressButtonsEnabled = enabled; }
  void SetCopyCaption(const std::string& caption) override { CopyCaption = caption; }
  void SetListFoldersChecked(bool checked) override { ListFoldersChecked = checked; }
  void CopyToClipboard(const std::string& text) override { Clipboard = text; }
  void ShowInFront() override { ++Showings; }
};

}  // namespace app
