// The monitor window: the program's only HTTP server, its controls, the activity display, the
// log file, the settings kept beside the program and the notification-area icon that stands for
// the window while it is hidden. Its controls come from MainForm.ui.
#pragma once

#include <QCheckBox>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MyHttpConnection.h"
#include "app/ShareWindow.h"
#include "app/UrlOpener.h"
#include "app/systray/Desktop.h"
#include "app/systray/NotifyArea.h"
#include "app/systray/SysTray.h"
#include "engine/HttpServer.h"
#include "platform/FileIdentity.h"
#include "platform/MessageLoop.h"
#include "platform/TextFileWriter.h"
#include "ui_MainForm.h"

namespace app {

class TTalivenForm : public QWidget, public Ui::TTalivenForm {
  Q_OBJECT

 public:
  // programFile is the full path of the program file: its folder is served, and the settings
  // and log files are named after it. Tests give a path in a folder of their own, and a
  // notification area and desktop that record what the icon asks of them; both must outlive
  // the window, whose destruction removes the icon.
  TTalivenForm(platform::MessageLoop& loop, std::string programFile,
               std::unique_ptr<TUrlOpener> urlOpener, TNotifyArea& notifyArea, TDesktop& desktop,
               QWidget* parent = nullptr);
  ~TTalivenForm() override;

  // Non-visual components.
  engine::THttpServer HttpServer;
  TSysTray SysTray;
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

  // A termination signal: the close handling, then the end of the program whatever the
  // settings write did. Its error report goes to standard error and to OnErrorReport; no
  // message box holds the end.
  void CloseForTermination();

  const std::string& ProgramDir() const { return FProgramDir; }
  const std::string& IniFileName() const { return FIniFileName; }
  const std::string& LogFileName() const { return FLogFileName; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BindHandlers();
  // The icon goes into the notification area here, before the window is first shown.
  void ConfigureSysTray();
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
  // The close handling: the settings written, the log file closed.
  void FormClose();
  void WriteSettings();
  void StartButtonClick();
  void StopButtonClick();
  void ClearButtonClick();
  void HttpServerServerStarted();
  void HttpServerServerStopped();
  void HttpServerClientConnect();
  void HttpServerClientDisconnect();
  void NoteClientCountChanged();
  void HttpServerGetDocument(engine::THttpConnection& Client, engine::THttpGetFlag& Flags);
  void HttpServerHeadDocument(engine::THttpConnection& Client, engine::THttpGetFlag& Flags);
  void HttpServerPostDocument(engine::THttpConnection& Client, engine::THttpGetFlag& Flags);
  void HttpServerPostedData(engine::THttpConnection& Client);
  // Answers with the page of the server's clock.
  void SendTimePage(engine::THttpConnection& Client, engine::THttpGetFlag& Flags);
  // Appends the posted form to the record file and answers with the confirmation page.
  void RecordFormData(TMyHttpConnection& Client);
  // Counts one more request and returns its number as text.
  std::string NextRequestNumber();
  // True when the file is one of the program's own files, which are not documents, however it
  // was reached.
  bool IsOwnFile(const platform::TFileIdentity& File) const;
  std::string RecordFileName() const;
  void WriteLogFileCheckBoxClick();
  void Image_BannerClick();
  void PngSpeedButton1Click();
  void Button_HideClick();
  void CheckBox_AutoHideClick();
  void Timer_HideTimer();
  void PopItem_ShowClick();
  void PopItem_ExitClick();
  void SysTrayIconDoubleClick();

  const std::string FProgramFile;
  const std::unique_ptr<TUrlOpener> FUrlOpener;
  TNotifyArea& FNotifyArea;
  std::string FProgramDir;
  std::string FIniFileName;
  bool FInitialized = false;
  // GET, HEAD and POST requests since the program started; never reset.
  std::int64_t FRequestCount = 0;
  std::vector<std::string> FPendingLines;  // added, not yet shown
  QTimer FDisplayTimer;                    // shows the pending lines and the client count
  bool FClientCountChanged = false;        // the client-count label is behind
  platform::TextFileWriter FLogFile;
  std::string FLogFileName;
  std::vector<std::string> FOwnFileNames;  // the program's own files, full names
  bool FLogOpen = false;
  std::unique_ptr<TShareWindow> FShareWindow;  // made at its first opening; uses FUrlOpener
};

}  // namespace app
