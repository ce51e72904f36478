/*
 * Builds the share window's controls in code, then makes its TShareForm with this window as its
 * view. The form gets the list's row changes, the clicks of the check box and the buttons, and
 * each showing and hiding. It answers through the view methods, which only set the controls. The
 * window's size follows its layout, so it changes when the address list grows or shrinks.
 */
#include "app/qt/ShareWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/qt/QrCodeImage.h"

namespace app {
namespace {

// A module of 6 logical pixels keeps an address's code (25 to 29 modules) near 220 pixels,
// which a phone reads from an arm's length; never fewer than 4 screen pixels.
constexpr double kModuleLogicalPixels = 6;
constexpr int kMinimumModulePixels = 4;
constexpr int kCodeAreaSide = 244;  // the code's room, also when words stand in for it
// The address list grows to this many rows; beyond that it scrolls.
constexpr int kMostListedRows = 4;

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TShareWindow::TShareWindow(platform::MessageLoop& loop, std::function<TShareTarget()> source,
                           std::function<void(bool)> listFoldersClick, TUrlOpener& opener,
                           QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(Text(kShareTitle));
  BuildControls();
  BindHandlers();
  FForm = std::make_unique<TShareForm>(static_cast<TShareView&>(*this), loop, std::move(source),
                                       std::move(listFoldersClick), opener);
}

TShareWindow::~TShareWindow() = default;

void TShareWindow::BuildControls() {
  auto* heading = new QLabel(Text(kShareHeading), this);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
  heading->setFont(headingFont);
  auto* hint = new QLabel(Text(kShareHint), this);
  hint->setWordWrap(true);

  AddressList = new QListWidget(this);
  QFont addressFont = AddressList->font();
  addressFont.setPointSizeF(addressFont.pointSizeF() * 1.15);
  AddressList->setFont(addressFont);
  AddressList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The list's height comes from ShowAddresses, not from its contents.
  AddressList->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);

  CodeLabel = new QLabel(this);
  CodeLabel->setAlignment(Qt::AlignCenter);
  CodeLabel->setWordWrap(true);
  // A fixed size keeps the window from changing size between a code and words.
  CodeLabel->setFixedSize(kCodeAreaSide, kCodeAreaSide);
  // A white card: the code's quiet zone merges into it, and the words read as standing in for
  // the code.
  CodeLabel->setStyleSheet(
      QStringLiteral("QLabel { background: white; color: #444;"
                     " border: 1px solid #c4c4c4; border-radius: 8px;"
                     " padding: 14px; }"));

  ListFoldersCheckBox = new QCheckBox(Text(kListFoldersCaption), this);

  CopyButton = new QPushButton(Text(kCopyCaption), this);
  OpenButton = new QPushButton(Text(kOpenCaption), this);
  CloseButton = new QPushButton(Text(kCloseCaption), this);
  // Enter presses Close.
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
  // The window takes its layout's size and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TShareWindow::BindHandlers() {
  // currentRowChanged also reports changes made by code, which is why ShowAddresses blocks the
  // list's signals.
  connect(AddressList, &QListWidget::currentRowChanged, this,
          [this](int row) { FForm->AddressListChange(row); });
  // clicked comes only from the user, so SetListFoldersChecked does not call back into the form.
  connect(ListFoldersCheckBox, &QCheckBox::clicked, this,
          [this](bool checked) { FForm->ListFoldersCheckBoxClick(checked); });
  connect(CopyButton, &QPushButton::clicked, this, [this] { FForm->CopyButtonClick(); });
  connect(OpenButton, &QPushButton::clicked, this, [this] { FForm->OpenButtonClick(); });
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

void TShareWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The form hears of the showing after the window is shown, and of the hiding before it is
  // hidden.
  FForm->VisibilityChange(true);
}

void TShareWindow::hideEvent(QHideEvent* event) {
  FForm->VisibilityChange(false);
  QDialog::hideEvent(event);
}

void TShareWindow::ShowAddresses(const std::vector<std::string>& urls, int chosenRow) {
  // Without the blocker, clearing the list and choosing the row would report row changes to the
  // form.
  const QSignalBlocker blocker(AddressList);
  AddressList->clear();
  for (const std::string& url : urls) AddressList->addItem(QString::fromStdString(url));
  AddressList->setCurrentRow(chosenRow);
  // Example: 6 addresses give 4 rows with a scroll bar and 2 give 2; with none the list is hidden.
  const int rows = std::clamp(AddressList->count(), 1, kMostListedRows);
  AddressList->setFixedHeight(rows * AddressList->sizeHintForRow(0) +
                              2 * AddressList->frameWidth());
  AddressList->setVisible(AddressList->count() > 0);
  layout()->activate();  // the new size at once, not at the next turn of the event loop
}

void TShareWindow::ShowCode(const std::string& url) {
  const double ratio = devicePixelRatioF();
  // Example: ratio 1 gives 6-pixel modules, 1.25 rounds 7.5 to 8, 2 gives 12, and 0.5 would give
  // 3, which is raised to 4.
  const int modulePixels =
      std::max(kMinimumModulePixels, static_cast<int>(std::lround(kModuleLogicalPixels * ratio)));
  QPixmap code = QPixmap::fromImage(QrCodeImage(url, modulePixels));
  // At ratio 2, the 12-pixel modules are drawn 6 logical pixels wide.
  code.setDevicePixelRatio(ratio);
  CodeLabel->setPixmap(code);
  CodeLabel->setToolTip(QString::fromStdString(url));
}

void TShareWindow::ShowWords(const std::string& words) {
  // Setting text replaces the picture in the label.
  CodeLabel->setText(QString::fromStdString(words));
  CodeLabel->setToolTip({});
}

void TShareWindow::EnableAddressButtons(bool enabled) {
  CopyButton->setEnabled(enabled);
  OpenButton->setEnabled(enabled);
}

void TShareWindow::SetCopyCaption(const std::string& caption) {
  CopyButton->setText(QString::fromStdString(caption));
}

void TShareWindow::SetListFoldersChecked(bool checked) {
  ListFoldersCheckBox->setChecked(checked);
}

void TShareWindow::CopyToClipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

void TShareWindow::ShowInFront() {
  // raise and activateWindow bring a window that is already open to the front as well.
  show();
  raise();
  activateWindow();
}

}  // namespace app
