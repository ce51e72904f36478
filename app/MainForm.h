// The monitor window: the program's only HTTP server, its controls, the activity display, the
// log file and the settings kept beside the program. Its controls come from MainForm.ui.
#pragma once

#include <QCheckBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UrlOpener.h"
#include "engine/HttpServer.h"
#include "platform/MessageLoop.h"
#include "platform/TextFileWriter.h"
#include "ui_MainForm.h"

namespace app {

class TTalivenForm : public QWidget, public Ui::TTalivenForm {
  Q_OBJECT

 public:
  // programFile is the full path of the program file: its folder is served, and the settings
  // and log files are named after it. Tests give a path in a folder of their own.
  TTalivenForm(platform::MessageLoop& loop, std::string programFile,
               std::unique_ptr<TUrlOpener> urlOpener, QWidget* parent = nullptr);
  ~TTalivenForm() override;

  // Non-visual components.
  engine::THttpServer HttpServer;
  QTimer Timer_Hide;

  // The standard error report for an error that no handler caught. Unassigned, it shows a
  // message box; tests assign it to record the text instead.
  std::function<void(const std::string& text)> OnErrorReport;
  void ReportError(const std::string& text);

  // One line to the activity display and, while the log file is open, to the log file. The
  // display shows the lines of a burst together, at most kDisplayDelay later.
  void AddActivityLine(const std::string& line);
  // Shows the lines added since the display was last changed, now.
  void ShowPendingActivityLines();
  // The request's header lines to the display, while DisplayHeaderCheckBox is checked.
  void ListHeaderLines(const engine::THttpConnection& client);
  void OpenLogFile();
  void CloseLogFile();

  const std::string& ProgramDir() const { return FProgramDir; }
  const std::string& IniFileName() const { return FIniFileName; }
  const std::string& LogFileName() const { return FLogFileName; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BindHandlers();
  // Runs a handler for the toolkit: an error it lets escape goes to the error report.
  void Guarded(void (TTalivenForm::*handler)());
  // Sets a box's state as the program does: a change runs the box's click handler at once,
  // and an error of that handler goes on to the caller.
  void SetCheckedState(QCheckBox& box, bool checked, void (TTalivenForm::*click)());
  void CenterOnDesktop();
  // The port of the served site's address: the one listened on, else the one set.
  std::string ServedPort() const;

  void FormCreate();
  void FormShow();
  void FormClose();
  void StartButtonClick();
  void StopButtonClick();
  void ClearButtonClick();
  void HttpServerServerStarted();
  void HttpServerServerStopped();
  void HttpServerClientConnect();
  void HttpServerClientDisconnect();
  void WriteLogFileCheckBoxClick();
  void Image_BannerClick();
  void PngSpeedButton1Click();
  void Button_HideClick();
  void CheckBox_AutoHideClick();
  void Timer_HideTimer();
  void PopItem_ShowClick();
  void PopItem_ExitClick();

  const std::string FProgramFile;
  const std::unique_ptr<TUrlOpener> FUrlOpener;
  std::string FProgramDir;
  std::string FIniFileName;
  bool FInitialized = false;
  std::vector<std::string> FPendingLines;  // added, not yet shown
  QTimer FDisplayTimer;                    // shows the pending lines
  platform::TextFileWriter FLogFile;
  std::string FLogFileName;
  bool FLogOpen = false;
};

}  // namespace app
