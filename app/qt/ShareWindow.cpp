#include "app/qt/ShareWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/qt/QrCodeImage.h"

namespace app {
namespace {

// A module of 6 logical pixels keeps an address's code (25 to 29 modules) near 220 pixels,
// which a phone reads from an arm's length; never fewer than 4 screen pixels.
constexpr double kModuleLogicalPixels = 6;
constexpr int kMinimumModulePixels = 4;
constexpr int kCodeAreaSide = 244;  // the code's room, also when words stand in for it
constexpr int kMostListedRows = 4;
// Checking again costs one listing of the interfaces and one read of the routing table.
constexpr int kRefreshIntervalMs = 1000;
constexpr int kCopiedCaptionMs = 1500;

const QString kCopyCaption = QStringLiteral("Copy address");

}  // namespace

TShareWindow::TShareWindow(std::function<TShareTarget()> source,
                           std::function<void(bool)> listFoldersClick, TUrlOpener& opener,
                           QWidget* parent)
    : QDialog(parent),
      FSource(std::move(source)),
      FListFoldersClick(std::move(listFoldersClick)),
      FOpener(opener) {
  setWindowTitle(QStringLiteral("Open on another device"));
  BuildControls();
  FRefreshTimer.setInterval(kRefreshIntervalMs);
  FCopiedTimer.setInterval(kCopiedCaptionMs);
  FCopiedTimer.setSingleShot(true);
  connect(&FRefreshTimer, &QTimer::timeout, this, &TShareWindow::Refresh);
  connect(&FCopiedTimer, &QTimer::timeout, this, [this] { CopyButton->setText(kCopyCaption); });
  connect(AddressList, &QListWidget::currentRowChanged, this, &TShareWindow::ShowSelectedCode);
  // The setting changes, and the next refresh shows what it became.
  connect(ListFoldersCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
    FListFoldersClick(checked);
    Refresh();
  });
  connect(CopyButton, &QPushButton::clicked, this, &TShareWindow::CopyButtonClick);
  connect(OpenButton, &QPushButton::clicked, this, &TShareWindow::OpenButtonClick);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
  Refresh();
}

void TShareWindow::BuildControls() {
  auto* heading = new QLabel(QStringLiteral("Open this site on a phone, a tablet or a TV"), this);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
  heading->setFont(headingFont);
  auto* hint = new QLabel(QStringLiteral("Point the device's camera at the code, or type the "
                                         "address into its browser. The device must be on the "
                                         "same network as this computer."),
                          this);
  hint->setWordWrap(true);

  AddressList = new QListWidget(this);
  QFont addressFont = AddressList->font();
  addressFont.setPointSizeF(addressFont.pointSizeF() * 1.15);
  AddressList->setFont(addressFont);
  AddressList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  AddressList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);

  CodeLabel = new QLabel(this);
  CodeLabel->setAlignment(Qt::AlignCenter);
  CodeLabel->setWordWrap(true);
  CodeLabel->setFixedSize(kCodeAreaSide, kCodeAreaSide);
  // A white card: the code's quiet zone merges into it, and the words read as standing in for
  // the code.
  CodeLabel->setStyleSheet(
      QStringLiteral("QLabel { background: white; color: #444;"
                     " border: 1px solid #c4c4c4; border-radius: 8px;"
                     " padding: 14px; }"));

  ListFoldersCheckBox = new QCheckBox(
      QString::fromUtf8(kListFoldersCaption.data(), static_cast<int>(kListFoldersCaption.size())),
      this);

  CopyButton = new QPushButton(kCopyCaption, this);
  OpenButton = new QPushButton(QStringLiteral("Open in browser"), this);
  CloseButton = new QPushButton(QStringLiteral("Close"), this);
  CloseButton->setDefault(true);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CopyButton);
  buttons->addWidget(OpenButton);
  buttons->addStretch();
  buttons->addWidget(CloseButton);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 16);
  layout->setSpacing(10);
  layout->addWidget(heading);
  layout->addWidget(hint);
  layout->addWidget(AddressList);
  layout->addWidget(CodeLabel, 0, Qt::AlignHCenter);
  layout->addWidget(ListFoldersCheckBox);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TShareWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FRefreshTimer.start();
}

void TShareWindow::hideEvent(QHideEvent* event) {
  FRefreshTimer.stop();
  QDialog::hideEvent(event);
}

void TShareWindow::Refresh() {
  TShareTarget target = FSource();
  if (FTarget == target) return;  // unchanged: no flicker, and the choice stays
  FTarget = std::move(target);
  ShowTarget();
}

std::string TShareWindow::SelectedUrl() const {
  const QListWidgetItem* item = AddressList->currentItem();
  return item ? item->text().toStdString() : "";
}

void TShareWindow::ShowTarget() {
  ListFoldersCheckBox->setChecked(FTarget->listFolders);
  const std::string chosen = SelectedUrl();
  const QSignalBlocker blocker(AddressList);
  AddressList->clear();
  for (const std::string& url : ShareUrls(*FTarget))
    AddressList->addItem(QString::fromStdString(url));
  const auto items = AddressList->findItems(QString::fromStdString(chosen), Qt::MatchExactly);
  AddressList->setCurrentRow(items.isEmpty() ? 0 : AddressList->row(items.front()));
  const int rows = std::clamp(AddressList->count(), 1, kMostListedRows);
  AddressList->setFixedHeight(rows * AddressList->sizeHintForRow(0) +
                              2 * AddressList->frameWidth());
  AddressList->setVisible(AddressList->count() > 0);
  ShowSelectedCode();
  layout()->activate();  // the new size at once, not at the next turn of the event loop
}

void TShareWindow::ShowSelectedCode() {
  const std::string url = SelectedUrl();
  CopyButton->setEnabled(!url.empty());
  OpenButton->setEnabled(!url.empty());
  const std::string words = NoCodeWords(*FTarget, url);
  if (!words.empty()) {
    ShowWords(QString::fromStdString(words));
    return;
  }
  const double ratio = devicePixelRatioF();
  const int modulePixels =
      std::max(kMinimumModulePixels, static_cast<int>(std::lround(kModuleLogicalPixels * ratio)));
  QPixmap code = QPixmap::fromImage(QrCodeImage(url, modulePixels));
  code.setDevicePixelRatio(ratio);
  CodeLabel->setPixmap(code);
  CodeLabel->setToolTip(QString::fromStdString(url));
}

void TShareWindow::ShowWords(const QString& words) {
  CodeLabel->setText(words);
  CodeLabel->setToolTip({});
}

void TShareWindow::CopyButtonClick() {
  QGuiApplication::clipboard()->setText(QString::fromStdString(SelectedUrl()));
  CopyButton->setText(QStringLiteral("Copied"));
  FCopiedTimer.start();
}

void TShareWindow::OpenButtonClick() {
  FOpener.OpenUrl(SelectedUrl());
}

}  // namespace app
