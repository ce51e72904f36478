// What the monitor window does, whatever toolkit shows it: the program's only HTTP server, the
// handlers of its controls and of the server's events, the activity display's lines and the log
// file, the settings kept beside the program, the built-in pages and the form recorder, the
// hiding behind the notification-area icon, and the close handling. A toolkit's window is its
// TFormView: it makes the form once its controls exist and calls its handlers when they are used.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/FormView.h"
#include "app/LoopTimer.h"
#include "app/MyHttpConnection.h"
#include "app/OwnFiles.h"
#include "app/UrlOpener.h"
#include "app/WaitingLines.h"
#include "engine/HttpServer.h"
#include "platform/MessageLoop.h"
#include "platform/TextFileWriter.h"

namespace app {

class TTalivenForm final : private TPostedDataHandler {
 public:
  // programFile is the full path of the program file: its folder is served, and the settings
  // and log files are named after it. The view and the loop must outlive the form.
  TTalivenForm(TFormView& view, platform::MessageLoop& loop, std::string programFile,
               std::unique_ptr<TUrlOpener> urlOpener);
  ~TTalivenForm();
  TTalivenForm(const TTalivenForm&) = delete;
  TTalivenForm& operator=(const TTalivenForm&) = delete;

  // Non-visual components.
  engine::THttpServer HttpServer;
  TLoopTimer Timer_Hide;

  // The standard error report for an error that no handler caught. Unassigned, it shows a
  // message box; tests assign it to record the text instead.
  std::function<void(const std::string& text)> OnErrorReport;
  void ReportError(const std::string& text);

  // One line to the activity display and, while the log file is open, to the log file. The
  // display shows the lines of a burst together, at most kDisplayDelay later (a quarter of a
  // second while a flood of requests fills it); the log gets them then, in the same order.
  void AddActivityLine(const std::string& line);
  // Shows the lines added since the display was last changed, now, and logs them while the log
  // file is open.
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

  // Runs a handler for the toolkit: an error it lets escape goes to the error report.
  void Guarded(void (TTalivenForm::*handler)());

  // The program's own showing of the window (not the window manager's restore).
  void FormShow();
  // The close handling: true when the window may close. An error keeps it open and is
  // reported once the toolkit's close request has returned: a report shown inside it would
  // make the next close attempt part of this one.
  bool FormCloseQuery();

  void StartButtonClick();
  void StopButtonClick();
  void ClearButtonClick();
  void WriteLogFileCheckBoxClick();
  // The share window's folder-listing box, clicked to the state given.
  void ListFoldersCheckBoxClick(bool checked);
  void Image_BannerClick();
  void PngSpeedButton1Click();
  void Button_HideClick();
  void CheckBox_AutoHideClick();
  void PopItem_ShowClick();
  void PopItem_ExitClick();
  void SysTrayIconDoubleClick();

 private:
  void BindServerEvents();
  // Sets a box's state as the program does: a change runs the box's click handler at once,
  // and an error of that handler goes on to the caller.
  void SetCheckedState(TFormCheckBox box, bool checked, void (TTalivenForm::*click)());
  // The port of the served site's address: the one listened on, else the one set.
  std::string ServedPort() const;

  void FormCreate();
  void FormClose();
  void WriteSettings();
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
  // The request's "Data: '" line for the body received so far.
  void ShowDataLine(TMyHttpConnection& client) override;
  // Appends the posted form to the record file and answers with the confirmation page.
  void RecordFormData(TMyHttpConnection& Client) override;
  TWaitingLines::TTicket AddWaitingLine(std::string line);
  // Writes one shown line to the log while it is open; the display's report of a failure.
  std::optional<std::string> LogActivityLine(const std::string& line);
  // Empties the display; the lines that wait for it reach the log first.
  void EmptyActivityDisplay();
  // Counts one more request and returns its number as text.
  std::string NextRequestNumber();
  std::string RecordFileName() const;
  void Timer_HideTimer();

  TFormView& FView;
  const std::string FProgramFile;
  const std::unique_ptr<TUrlOpener> FUrlOpener;
  std::string FProgramDir;
  std::string FIniFileName;
  bool FInitialized = false;
  // GET, HEAD and POST requests since the program started; never reset.
  std::int64_t FRequestCount = 0;
  TWaitingLines FPendingLines;       // added, not yet shown nor logged
  TLoopTimer FDisplayTimer;          // shows the pending lines and the client count
  bool FClientCountChanged = false;  // the client-count label is behind
  platform::TextFileWriter FLogFile;
  std::string FLogFileName;
  TOwnFiles FOwnFiles;  // not documents, however a request reaches them
  bool FLogOpen = false;
  TLoopTimer FCloseErrorTimer;  // reports a close handling's error after the close request
  std::string FCloseError;
};

}  // namespace app
