#include "app/TalivenForm.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "app/BuiltInPages.h"
#include "app/DisplayText.h"
#include "app/FormRecord.h"
#include "engine/DocumentName.h"
#include "engine/UrlDecode.h"
#include "platform/AsciiText.h"
#include "platform/DateTimeText.h"
#include "platform/InOutError.h"
#include "platform/LocalAddress.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFile.h"

namespace app {

namespace {

constexpr std::string_view kSection = "Data";
// The display is trimmed to this many lines before each new one is added.
constexpr int kDisplayLineLimit = 200;
// The lines of a burst of requests are shown together after this, so that the display is laid
// out and repainted once for them, not once per line.
constexpr std::chrono::milliseconds kDisplayDelay{40};
// After a batch that filled the display, the next one waits longer: nobody reads lines that
// fast, and each refresh holds up the requests behind it for a millisecond or more.
constexpr std::chrono::milliseconds kFloodDisplayDelay{250};
constexpr std::chrono::milliseconds kHideDelay{100};
constexpr std::string_view kLogTimePattern = "HH:NN:SS YYYY/MM/DD";
constexpr std::string_view kTimePagePath = "/time.htm";
constexpr std::string_view kRecorderPath = "/cgi-bin/cgifrm1.exe";
// The largest form body that the recorder takes (a two-field form is a few hundred bytes); a
// longer one is refused before any of it is held.
constexpr std::int32_t kMaxPostedLength = 65536;

// One of the log's own bracketed lines: "[" + the local date and time + " " + text + "]".
std::string LogMarkLine(std::string_view text) {
  std::string line = "[";
  line += platform::FormatDateTime(kLogTimePattern, platform::Now());
  line += ' ';
  line += text;
  line += ']';
  return line;
}

}  // namespace

TTalivenForm::TTalivenForm(TFormView& view, platform::MessageLoop& loop, std::string programFile,
                           std::unique_ptr<TUrlOpener> urlOpener)
    : HttpServer(loop),
      Timer_Hide(loop),
      FView(view),
      FProgramFile(std::move(programFile)),
      FUrlOpener(std::move(urlOpener)),
      FDisplayTimer(loop),
      FCloseErrorTimer(loop) {
  HttpServer.SetPort("80");
  HttpServer.SetAddr("0.0.0.0");
  HttpServer.DocDir = "/WebShare";
  HttpServer.DefaultDoc = "index.html";
  HttpServer.LingerOnOff = platform::wsLingerOn;
  HttpServer.LingerTimeout = 1;

  Timer_Hide.SetInterval(kHideDelay);
  Timer_Hide.SetSingleShot(true);
  Timer_Hide.OnTimer = [this] { Guarded(&TTalivenForm::Timer_HideTimer); };
  FDisplayTimer.SetInterval(kDisplayDelay);
  FDisplayTimer.SetSingleShot(true);
  FDisplayTimer.OnTimer = [this] { Guarded(&TTalivenForm::ShowPendingActivityLines); };
  FCloseErrorTimer.SetSingleShot(true);
  FCloseErrorTimer.OnTimer = [this] { ReportError(FCloseError); };

  BindServerEvents();
  FormCreate();
}

TTalivenForm::~TTalivenForm() = default;

void TTalivenForm::BindServerEvents() {
  // The server raises these from inside Start and Stop or from the message loop, whose callers
  // report what escapes.
  HttpServer.OnServerStarted = [this](engine::THttpServer&) { HttpServerServerStarted(); };
  HttpServer.OnServerStopped = [this](engine::THttpServer&) { HttpServerServerStopped(); };
  HttpServer.OnClientConnect = [this](engine::THttpServer&, engine::THttpConnection&,
                                      std::uint16_t) { HttpServerClientConnect(); };
  HttpServer.OnClientDisconnect = [this](engine::THttpServer&, engine::THttpConnection&,
                                         std::uint16_t) { HttpServerClientDisconnect(); };
  HttpServer.OnGetDocument = [this](engine::THttpServer&, engine::THttpConnection& Client,
                                    engine::THttpGetFlag& Flags) {
    HttpServerGetDocument(Client, Flags);
  };
  HttpServer.OnHeadDocument = [this](engine::THttpServer&, engine::THttpConnection& Client,
                                     engine::THttpGetFlag& Flags) {
    HttpServerHeadDocument(Client, Flags);
  };
  HttpServer.OnPostDocument = [this](engine::THttpServer&, engine::THttpConnection& Client,
                                     engine::THttpGetFlag& Flags) {
    HttpServerPostDocument(Client, Flags);
  };
  HttpServer.OnPostedData = [this](engine::THttpServer&, engine::THttpConnection& Client,
                                   std::uint16_t) { HttpServerPostedData(Client); };
  HttpServer.OnDocumentOpened = [this](engine::THttpServer&, engine::THttpConnection& Client,
                                       const platform::TFileStatus& File, bool& Refused) {
    // The name the engine opened: "." and ".." resolved, as the own names are written.
    const std::string name = engine::ResolveDocumentName(Client.DocDir, Client.Document);
    if (FOwnFiles.Contains(name, File)) Refused = true;
  };
  // A folder's listing hides the own files by the same rule.
  HttpServer.OnListingEntry = [this](engine::THttpServer&, engine::THttpConnection&,
                                     const std::string& Name, const platform::TFileStatus& File,
                                     bool& Hidden) {
    if (FOwnFiles.Contains(Name, File)) Hidden = true;
  };
}

void TTalivenForm::Guarded(void (TTalivenForm::*handler)()) {
  // An exception must never unwind through the toolkit's event loop.
  try {
    (this->*handler)();
  } catch (const std::exception& e) {
    ReportError(e.what());
  }
}

void TTalivenForm::ReportError(const std::string& text) {
  if (OnErrorReport) {
    OnErrorReport(text);
    return;
  }
  FView.ShowErrorMessage(text);
}

void TTalivenForm::SetCheckedState(TFormCheckBox box, bool checked, void (TTalivenForm::*click)()) {
  if (FView.IsChecked(box) == checked) return;
  FView.SetCheckedQuietly(box, checked);
  (this->*click)();
}

bool TTalivenForm::FormCloseQuery() {
  try {
    FormClose();
    return true;
  } catch (const std::exception& e) {
    FCloseError = e.what();
    FCloseErrorTimer.Start();
    return false;
  }
}

void TTalivenForm::CloseForTermination() {
  std::string failure;
  try {
    WriteSettings();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  try {
    CloseLogFile();
  } catch (const std::exception& e) {
    if (failure.empty()) failure = e.what();
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    if (OnErrorReport) OnErrorReport(failure);
  }
  FView.QuitProgram();
}

void TTalivenForm::FormCreate() {
  FProgramDir = platform::FolderOf(FProgramFile);
  FIniFileName = platform::SettingsFilePath(FProgramFile);
  FLogFileName = platform::LogFilePath(FProgramFile);
  FOwnFiles.SetNames({FProgramFile, FIniFileName, FLogFileName, RecordFileName()});
}

void TTalivenForm::FormShow() {
  if (FInitialized) return;
  FInitialized = true;
  bool autoHide;
  {
    const platform::ProfileFile ini(FIniFileName);
    FView.SetPortText(ini.ReadString(kSection, "Port", "80"));
    autoHide = ini.ReadBool(kSection, "AutoHide", false);
    HttpServer.ListFolders = ini.ReadBool(kSection, "ListFolders", false);
  }
  FView.SetClientCountText("0 clients");
  EmptyActivityDisplay();
  StartButtonClick();
  SetCheckedState(TFormCheckBox::AutoHide, autoHide, &TTalivenForm::CheckBox_AutoHideClick);
  if (autoHide) Timer_Hide.Start();
}

void TTalivenForm::FormClose() {
  WriteSettings();
  CloseLogFile();
}

void TTalivenForm::WriteSettings() {
  platform::ProfileFile ini(FIniFileName);
  ini.WriteString(kSection, "DocDir", HttpServer.DocDir);
  ini.WriteString(kSection, "DefaultDoc", HttpServer.DefaultDoc);
  ini.WriteString(kSection, "Port", HttpServer.Port());
  ini.WriteInteger(kSection, "DisplayHeader",
                   FView.IsChecked(TFormCheckBox::DisplayHeader) ? 1 : 0);
  ini.WriteInteger(kSection, "LogToFile", FView.IsChecked(TFormCheckBox::WriteLogFile) ? 1 : 0);
  ini.WriteInteger(kSection, "ListFolders", HttpServer.ListFolders ? 1 : 0);
}

void TTalivenForm::StartButtonClick() {
  engine::ServeFolder(HttpServer, FProgramDir);
  const std::string port(platform::TrimControlsAndBlanks(FView.PortText()));
  HttpServer.SetPort(port);
  HttpServer.SetClientClass<TMyHttpConnection>();
  // Asked again at each start: the folder's disk decides whether identities may be remembered.
  FOwnFiles.SetLookUp(platform::KeepsFileIdentities(FProgramDir) ? olWhenChanged : olEveryDocument);
  HttpServer.Start();
  // A start that does nothing visible would look like a dead button.
  if (!HttpServer.IsListening()) {
    AddActivityLine("*** Unable to listen on port " + port + ": " + HttpServer.LastListenError() +
                    " ***");
  }
}

void TTalivenForm::StopButtonClick() {
  HttpServer.Stop();
}

void TTalivenForm::ClearButtonClick() {
  EmptyActivityDisplay();
}

void TTalivenForm::HttpServerServerStarted() {
  FView.ShowServerState(true);
  AddActivityLine("Server is waiting for connections");
}

void TTalivenForm::HttpServerServerStopped() {
  FView.ShowServerState(false);
  AddActivityLine("Server stopped");
}

void TTalivenForm::HttpServerClientConnect() {
  NoteClientCountChanged();
}

void TTalivenForm::HttpServerClientDisconnect() {
  NoteClientCountChanged();
}

// The label follows with the display, once for a burst of connections instead of twice per
// request; by then a departing client is no longer counted.
void TTalivenForm::NoteClientCountChanged() {
  FClientCountChanged = true;
  if (!FDisplayTimer.IsActive()) FDisplayTimer.Start();
}

std::string TTalivenForm::NextRequestNumber() {
  return std::to_string(++FRequestCount);
}

std::string TTalivenForm::RecordFileName() const {
  return FProgramDir + std::string(kRecordFileName);
}

void TTalivenForm::HttpServerGetDocument(engine::THttpConnection& Client,
                                         engine::THttpGetFlag& Flags) {
  const std::string number = NextRequestNumber();
  AddActivityLine("[" + platform::FormatDateTime("HH:NN:SS", platform::Now()) + " " +
                  Client.PeerAddr() + "] " + number + ": GET " + OneLineText(Client.Path));
  ListHeaderLines(Client);
  if (platform::EqualsIgnoringAsciiCase(Client.Path, kTimePagePath)) SendTimePage(Client, Flags);
}

// The answer is the engine's: the own files are refused once opened, by identity.
void TTalivenForm::HttpServerHeadDocument(engine::THttpConnection& Client, engine::THttpGetFlag&) {
  AddActivityLine(NextRequestNumber() + ": HEAD " + OneLineText(Client.Path));
}

void TTalivenForm::SendTimePage(engine::THttpConnection& Client, engine::THttpGetFlag& Flags) {
  Flags = engine::hgWillSendMySelf;
  SendPage(Client, TimePage(platform::RegionalDateTimeText(platform::Now())));
}

void TTalivenForm::HttpServerPostDocument(engine::THttpConnection& Client,
                                          engine::THttpGetFlag& Flags) {
  AddActivityLine(NextRequestNumber() + ": POST " + OneLineText(Client.Path));
  ListHeaderLines(Client);
  // Any other path, and a body that is missing or too long to be held, keep the refusal
  // (hg404) that the event arrives with.
  if (!platform::EqualsIgnoringAsciiCase(Client.Path, kRecorderPath)) return;
  if (Client.ContentLength <= 0 || Client.ContentLength > kMaxPostedLength) return;
  Flags = engine::hgAcceptData;
  dynamic_cast<TMyHttpConnection&>(Client).AcceptPostedData();
}

// Only the recorder's path has its body accepted.
void TTalivenForm::HttpServerPostedData(engine::THttpConnection& Client) {
  dynamic_cast<TMyHttpConnection&>(Client).ReceivePostedData(*this);
}

void TTalivenForm::RecordFormData(TMyHttpConnection& Client) {
  std::string first;
  std::string last;
  engine::GetFormValue(Client.PostData.c_str(), "FirstName", first);
  engine::GetFormValue(Client.PostData.c_str(), "LastName", last);
  const std::string& address = Client.PeerAddr();
  try {
    AppendToRecordFile(RecordFileName(), FormRecordLine(platform::Now(), first, last, address));
  } catch (const platform::EInOutError& e) {
    // Never confirmed, and never left without an answer.
    AddActivityLine("*** Unable to write " + std::string(kRecordFileName) + ": " + e.what() +
                    " ***");
    Client.AnswerPostedData(NotRecordedPage(first, last, address));
    return;
  }
  Client.AnswerPostedData(RecordedPage(first, last, address));
}

void TTalivenForm::AddActivityLine(const std::string& line) {
  AddWaitingLine(line);
}

TWaitingLines::TTicket TTalivenForm::AddWaitingLine(std::string line) {
  if (!FDisplayTimer.IsActive()) FDisplayTimer.Start();
  return FPendingLines.Add(std::move(line));
}

// A body that trickles in makes one line per refresh, not one per arrival: a later line of the
// request takes the place of its line that still waits, and each line costs at most what
// PostedDataLine shows, however long the body has grown.
void TTalivenForm::ShowDataLine(TMyHttpConnection& client) {
  std::string line = PostedDataLine(client.PostData);
  if (std::string* waiting = FPendingLines.Find(client.DataLine)) {
    *waiting = std::move(line);
  } else {
    client.DataLine = AddWaitingLine(std::move(line));
  }
}

void TTalivenForm::ShowPendingActivityLines() {
  FDisplayTimer.Stop();
  if (std::exchange(FClientCountChanged, false)) {
    FView.SetClientCountText(std::to_string(HttpServer.ClientCount()) + " clients");
  }
  FDisplayTimer.SetInterval(FPendingLines.Size() >= kDisplayLineLimit ? kFloodDisplayDelay
                                                                      : kDisplayDelay);
  if (FPendingLines.Empty()) return;
  const std::vector<std::string> lines = FPendingLines.Take();
  // A failed log write is reported right after its line, outside the display's line rule.
  auto shown = lines.begin();
  for (auto line = lines.begin(); line != lines.end(); ++line) {
    const std::optional<std::string> failure = LogActivityLine(*line);
    if (!failure) continue;
    FView.AppendActivityLines(std::vector<std::string>(shown, line + 1), kDisplayLineLimit);
    FView.AppendActivityLineAsIs(*failure);
    shown = line + 1;
  }
  if (shown == lines.begin()) {
    FView.AppendActivityLines(lines, kDisplayLineLimit);
  } else if (shown != lines.end()) {
    FView.AppendActivityLines(std::vector<std::string>(shown, lines.end()), kDisplayLineLimit);
  }
}

std::optional<std::string> TTalivenForm::LogActivityLine(const std::string& line) {
  if (!FLogOpen) return std::nullopt;
  try {
    FLogFile.WriteLine(line);
  } catch (const platform::EInOutError& e) {
    return "*** Exception" + std::string(e.KindName()) + ": " + e.what() +
           " writing to log file ***";
  }
  return std::nullopt;
}

void TTalivenForm::EmptyActivityDisplay() {
  ShowPendingActivityLines();
  FView.ClearActivityDisplay();
}

void TTalivenForm::ListHeaderLines(const engine::THttpConnection& client) {
  if (!FView.IsChecked(TFormCheckBox::DisplayHeader)) return;
  int number = 0;
  for (const std::string& header : client.HeaderLines) {
    AddActivityLine("HDR" + std::to_string(++number) + ") " + OneLineText(header));
  }
}

void TTalivenForm::OpenLogFile() {
  if (FLogOpen) return;
  // The lines added before the log opened are not logged.
  ShowPendingActivityLines();
  try {
    FLogFile.Open(FLogFileName);
    FLogFile.WriteLine(LogMarkLine("Log file opened."));
    FLogOpen = true;
  } catch (const platform::EInOutError&) {
    FLogOpen = false;
    AddActivityLine("*** Unable to open log file ***");
  }
}

void TTalivenForm::CloseLogFile() {
  if (!FLogOpen) return;
  // Nothing that waits for the display is lost to the log.
  ShowPendingActivityLines();
  FLogOpen = false;
  FLogFile.WriteLine(LogMarkLine("Log file Closed."));
  FLogFile.Close();
}

void TTalivenForm::WriteLogFileCheckBoxClick() {
  if (FView.IsChecked(TFormCheckBox::WriteLogFile)) {
    OpenLogFile();
  } else {
    CloseLogFile();
  }
  SetCheckedState(TFormCheckBox::WriteLogFile, FLogOpen, &TTalivenForm::WriteLogFileCheckBoxClick);
}

std::string TTalivenForm::ServedPort() const {
  // Port "0" listens on a port that the system picks.
  return HttpServer.IsListening() ? std::to_string(HttpServer.BoundPort()) : HttpServer.Port();
}

void TTalivenForm::ListFoldersCheckBoxClick(bool checked) {
  HttpServer.ListFolders = checked;
}

void TTalivenForm::Image_BannerClick() {
  FUrlOpener->OpenUrl("http://localhost:" + ServedPort() + "/");
}

void TTalivenForm::PngSpeedButton1Click() {
  // The addresses that other devices on the network would use to reach this server.
  FView.ShowShareWindow(
      [this] {
        TShareTarget shared{platform::NetworkIPv4Addresses(), std::nullopt, HttpServer.ListFolders};
        if (HttpServer.IsListening()) shared.port = HttpServer.BoundPort();
        return shared;
      },
      [this](bool checked) { ListFoldersCheckBoxClick(checked); }, *FUrlOpener);
}

void TTalivenForm::Button_HideClick() {
  // Without a notification area there would be no icon to bring a hidden window back.
  if (FView.HasNotifyArea()) {
    FView.SetFormVisible(false);
  } else {
    FView.MinimizeForm();
  }
}

void TTalivenForm::CheckBox_AutoHideClick() {
  platform::ProfileFile(FIniFileName)
      .WriteBool(kSection, "AutoHide", FView.IsChecked(TFormCheckBox::AutoHide));
}

void TTalivenForm::Timer_HideTimer() {
  Timer_Hide.Stop();
  Button_HideClick();
}

void TTalivenForm::PopItem_ShowClick() {
  FView.SetFormVisible(true);
}

void TTalivenForm::PopItem_ExitClick() {
  // A toolkit ends its loop by itself only when a visible window closes.
  if (FView.CloseForm()) FView.QuitProgram();
}

void TTalivenForm::SysTrayIconDoubleClick() {
  FView.SetFormVisible(true);
}

}  // namespace app
