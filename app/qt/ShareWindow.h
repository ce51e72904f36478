// The small window that brings the server's address to another device: the addresses that
// other devices can use, a QR code of the chosen one for a phone's camera, and buttons to copy
// or open it. It says in words why there is no code while there is nothing to share.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ShareTarget.h"
#include "app/UrlOpener.h"

namespace app {

class TShareWindow : public QDialog {
  Q_OBJECT

 public:
  // The window asks source for the target when it is refreshed, and again each second while it
  // is shown, so that it follows the server and the network. A click on the folder-listing box
  // goes to listFoldersClick with the box's new state. The opener must outlive it.
  TShareWindow(std::function<TShareTarget()> source, std::function<void(bool)> listFoldersClick,
               TUrlOpener& opener, QWidget* parent = nullptr);

  // Reads the target again; the chosen address stays chosen while it is still offered.
  void Refresh();
  // The chosen address, "" when there is none.
  std::string SelectedUrl() const;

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
  void ShowTarget();
  void ShowSelectedCode();
  void ShowWords(const QString& words);
  void CopyButtonClick();
  void OpenButtonClick();

  const std::function<TShareTarget()> FSource;
  const std::function<void(bool)> FListFoldersClick;
  TUrlOpener& FOpener;
  std::optional<TShareTarget> FTarget;  // none before the first refresh
  QTimer FRefreshTimer;
  QTimer FCopiedTimer;  // puts the copy button's caption back
};

}  // namespace app
