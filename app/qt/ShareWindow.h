// The small window that brings the server's address to another device, in Qt: the addresses that
// other devices can use, a QR code of the chosen one for a phone's camera, and buttons to copy
// or open it. What it does is its TShareForm's; the window shows it and passes on the clicks.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ShareForm.h"
#include "app/ShareTarget.h"
#include "app/ShareView.h"
#include "app/UrlOpener.h"
#include "platform/MessageLoop.h"

namespace app {

class TShareWindow : public QDialog, private TShareView {
  Q_OBJECT

 public:
  // As TShareForm; the loop and the opener must outlive the window.
  TShareWindow(platform::MessageLoop& loop, std::function<TShareTarget()> source,
               std::function<void(bool)> listFoldersClick, TUrlOpener& opener,
               QWidget* parent = nullptr);
  ~TShareWindow() override;

  TShareForm& Form() const { return *FForm; }

  QListWidget* AddressList;
  QLabel* CodeLabel;  // the QR code, or the words that stand for it
  QCheckBox* ListFoldersCheckBox;
  QPushButton* CopyButton;
  QPushButton* OpenButton;
  QPushButton* CloseButton;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void BuildControls();
  void BindHandlers();

  void ShowAddresses(const std::vector<std::string>& urls, int chosenRow) override;
  void ShowCode(const std::string& url) override;
  void ShowWords(const std::string& words) override;
  void EnableAddressButtons(bool enabled) override;
  void SetCopyCaption(const std::string& caption) override;
  void SetListFoldersChecked(bool checked) override;
  void CopyToClipboard(const std::string& text) override;
  void ShowInFront() override;

  // Made last, once the controls exist; its timers talk to them.
  std::unique_ptr<TShareForm> FForm;
};

}  // namespace app
