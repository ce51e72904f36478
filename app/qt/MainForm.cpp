/*
 * Implements the monitor window as the TFormView of its TTalivenForm. The constructor fills in the
 * designer's controls, centres the window, puts the icon into the notification area and binds the
 * clicks, and only then makes the form with this window as its view. Every click reaches the form
 * through its Guarded method, the show and close events are passed on, and the form's answer
 * decides whether a close goes ahead. Text crosses between the form's byte strings and the
 * controls as one Latin-1 character per byte.
 */
#include "app/qt/MainForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <utility>

#include "app/qt/ByteText.h"
#include "app/qt/PlainTextLines.h"
#include "app/qt/ProgramIcon.h"

namespace app {

namespace {

// Holds back the repainting of a control while it is changed, whatever happens meanwhile.
class TRepaintSuspension {
 public:
  // Updates stay off until the end of the enclosing scope; the destructor turns them back on also
  // when that scope is left by an exception.
  explicit TRepaintSuspension(QWidget& widget) : widget_(widget) {
    widget_.setUpdatesEnabled(false);
  }
  ~TRepaintSuspension() { widget_.setUpdatesEnabled(true); }
  TRepaintSuspension(const TRepaintSuspension&) = delete;
  TRepaintSuspension& operator=(const TRepaintSuspension&) = delete;

 private:
  QWidget& widget_;
};

}  // namespace

TQtFormView::TQtFormView(platform::MessageLoop& loop, std::string programFile,
                         std::unique_ptr<TUrlOpener> urlOpener, TNotifyArea& notifyArea,
                         TDesktop& desktop, QWidget* parent)
    : QWidget(parent), SysTray(this, notifyArea, desktop), FLoop(loop), FNotifyArea(notifyArea) {
  // The buttons' font where the machine has no such family.
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Serif"));
  setupUi(this);
  setWindowIcon(ProgramIcon());
  CenterOnDesktop();
  ConfigureSysTray();
  BindHandlers();
  // The cast reaches the privately inherited view interface, which is accessible here, so the form
  // sees only the view's methods and not the widget.
  FForm = std::make_unique<TTalivenForm>(static_cast<TFormView&>(*this), loop,
                                         std::move(programFile), std::move(urlOpener));
}

TQtFormView::~TQtFormView() = default;

void TQtFormView::BindHandlers() {
  // bind turns a member pointer of TTalivenForm into a slot with no arguments that reads FForm
  // only when it runs; the connection drops the bool of the toggled signals.
  const auto bind = [this](void (TTalivenForm::*handler)()) {
    return [this, handler] { FForm->Guarded(handler); };
  };
  connect(StartButton, &QPushButton::clicked, this, bind(&TTalivenForm::StartButtonClick));
  connect(StopButton, &QPushButton::clicked, this, bind(&TTalivenForm::StopButtonClick));
  connect(ClearButton, &QPushButton::clicked, this, bind(&TTalivenForm::ClearButtonClick));
  connect(Button_Hide, &QPushButton::clicked, this, bind(&TTalivenForm::Button_HideClick));
  // toggled fires on changes made by code as well as by the user, which is why SetCheckedQuietly
  // blocks the box's signals.
  connect(WriteLogFileCheckBox, &QCheckBox::toggled, this,
          bind(&TTalivenForm::WriteLogFileCheckBoxClick));
  connect(CheckBox_AutoHide, &QCheckBox::toggled, this,
          bind(&TTalivenForm::CheckBox_AutoHideClick));
  connect(Image_Banner, &TClickableImage::clicked, this, bind(&TTalivenForm::Image_BannerClick));
  connect(PngSpeedButton1, &QToolButton::clicked, this, bind(&TTalivenForm::PngSpeedButton1Click));
  connect(PopItem_Show, &QAction::triggered, this, bind(&TTalivenForm::PopItem_ShowClick));
  connect(PopItem_Exit, &QAction::triggered, this, bind(&TTalivenForm::PopItem_ExitClick));
}

void TQtFormView::ConfigureSysTray() {
  // In this order the icon enters the area with the component's own tooltip and no picture,
  // and gets both at the assignment of the hint.
  SysTray.SetActive(true);
  SysTray.SetShowDesigning(false);
  SysTray.Icon() = windowIcon();
  SysTray.SetHint("Velmora Server");
  SysTray.SetPopupMenu(PopupMenu);
  SysTray.SetPopupMode({pmRightClick});
  SysTray.SetPopupAlign(paRight);
  SysTray.OnIconDoubleClick = [this](TSysTray&, TMouseButton, std::int32_t, std::int32_t) {
    FForm->Guarded(&TTalivenForm::SysTrayIconDoubleClick);
  };
}

void TQtFormView::CenterOnDesktop() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame, title bar included, is what gets centred, not just the client area.
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void TQtFormView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window manager's showings (a restore) are not the program's: only these raise OnShow.
  if (!event->spontaneous()) FForm->Guarded(&TTalivenForm::FormShow);
}

void TQtFormView::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open when the form refuses.
  if (FForm->FormCloseQuery()) {
    event->accept();
  } else {
    event->ignore();
  }
}

// AutoHide falls out of the switch to the last return, and so does any value outside the
// enumerators.
QCheckBox& TQtFormView::CheckBox(TFormCheckBox box) const {
  switch (box) {
    case TFormCheckBox::DisplayHeader:
      return *DisplayHeaderCheckBox;
    case TFormCheckBox::WriteLogFile:
      return *WriteLogFileCheckBox;
    case TFormCheckBox::AutoHide:
      break;
  }
  return *CheckBox_AutoHide;
}

std::string TQtFormView::PortText() const {
  // Characters beyond Latin-1 typed into the edit do not come back as themselves.
  return TextAsBytes(PortEdit->text());
}

void TQtFormView::SetPortText(const std::string& text) {
  PortEdit->setText(BytesAsText(text));
}

void TQtFormView::ShowServerState(bool listening) {
  // While listening, the port cannot be changed and only Stop is usable; when stopped, the
  // opposite holds.
  PortEdit->setEnabled(!listening);
  StartButton->setEnabled(!listening);
  StopButton->setEnabled(listening);
}

bool TQtFormView::IsChecked(TFormCheckBox box) const {
  return CheckBox(box).isChecked();
}

void TQtFormView::SetCheckedQuietly(TFormCheckBox box, bool checked) {
  QCheckBox& control = CheckBox(box);
  // The blocker holds back the box's signals until the method returns, so setting it does not call
  // the form's handler.
  const QSignalBlocker blocker(control);
  control.setChecked(checked);
}

void TQtFormView::SetClientCountText(const std::string& text) {
  ClientCountLabel->setText(BytesAsText(text));
}

void TQtFormView::ClearActivityDisplay() {
  DisplayMemo->clear();
}

void TQtFormView::AppendActivityLines(const std::vector<std::string>& texts, int limit) {
  // The suspension lasts through both the append and the scroll, and ends when the method returns.
  const TRepaintSuspension suspended(*DisplayMemo);
  AppendLinesWithLimit(*DisplayMemo, texts, limit);
  // Scrolling while the repainting is held back costs no copying of the visible lines; the
  // one repaint afterwards shows the final position.
  ScrollToCaret(*DisplayMemo);
}

void TQtFormView::AppendActivityLineAsIs(const std::string& text) {
  AppendLine(*DisplayMemo, text);
}

void TQtFormView::SetFormVisible(bool visible) {
  setVisible(visible);
}

void TQtFormView::MinimizeForm() {
  showMinimized();
}

bool TQtFormView::HasNotifyArea() const {
  return FNotifyArea.IsAvailable();
}

bool TQtFormView::CloseForm() {
  // close() runs closeEvent, so the result follows the form's FormCloseQuery answer.
  return close();
}

void TQtFormView::QuitProgram() {
  QCoreApplication::exit(0);
}

void TQtFormView::ShowErrorMessage(const std::string& text) {
  QMessageBox::critical(this, windowTitle(), BytesAsText(text));
}

void TQtFormView::ShowShareWindow(std::function<TShareTarget()> source,
                                  std::function<void(bool)> listFoldersClick, TUrlOpener& opener) {
  // The window is made only once; the arguments of later calls are not used, and every call shows
  // the window through its share form.
  if (!FShareWindow) {
    FShareWindow = std::make_unique<TShareWindow>(FLoop, std::move(source),
                                                  std::move(listFoldersClick), opener, this);
  }
  FShareWindow->Form().Show();
}

}  // namespace app
