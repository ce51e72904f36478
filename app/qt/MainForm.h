// The monitor window in Qt: the controls of MainForm.ui and the notification-area icon, showing
// what its TTalivenForm does and passing the controls' clicks to the form's handlers.
#pragma once

#include <QCheckBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/FormView.h"
#include "app/TalivenForm.h"
#include "app/UrlOpener.h"
#include "app/qt/ShareWindow.h"
#include "app/systray/Desktop.h"
#include "app/systray/NotifyArea.h"
#include "app/systray/SysTray.h"
#include "platform/MessageLoop.h"
#include "ui_MainForm.h"

namespace app {

class TQtFormView final : public QWidget, public Ui::TalivenFormControls, private TFormView {
  Q_OBJECT

 public:
  // programFile as for TTalivenForm. Tests give a notification area and desktop that record
  // what the icon asks of them; both must outlive the window, whose destruction removes the
  // icon.
  TQtFormView(platform::MessageLoop& loop, std::string programFile,
              std::unique_ptr<TUrlOpener> urlOpener, TNotifyArea& notifyArea, TDesktop& desktop,
              QWidget* parent = nullptr);
  ~TQtFormView() override;

  TTalivenForm& Form() const { return *FForm; }

  TSysTray SysTray;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BindHandlers();
  // The icon goes into the notification area here, before the window is first shown.
  void ConfigureSysTray();
  void CenterOnDesktop();
  QCheckBox& CheckBox(TFormCheckBox box) const;

  std::string PortText() const override;
  void SetPortText(const std::string& text) override;
  void ShowServerState(bool listening) override;
  bool IsChecked(TFormCheckBox box) const override;
  void SetCheckedQuietly(TFormCheckBox box, bool checked) override;
  void SetClientCountText(const std::string& text) override;
  void ClearActivityDisplay() override;
  void AppendActivityLines(const std::vector<std::string>& texts, int limit) override;
  void AppendActivityLineAsIs(const std::string& text) override;
  void SetFormVisible(bool visible) override;
  void MinimizeForm() override;
  bool HasNotifyArea() const override;
  bool CloseForm() override;
  void QuitProgram() override;
  void ShowErrorMessage(const std::string& text) override;
  void ShowShareWindow(std::function<TShareTarget()> source,
                       std::function<void(bool)> listFoldersClick, TUrlOpener& opener) override;

  platform::MessageLoop& FLoop;  // the share window's timers run on it
  TNotifyArea& FNotifyArea;
  std::unique_ptr<TShareWindow> FShareWindow;  // made at its first opening
  // Made last, once the controls exist; the last member, so that it goes first: its server and
  // timers talk to the controls, the icon and the share window, which must outlive it.
  std::unique_ptr<TTalivenForm> FForm;
};

}  // namespace app
