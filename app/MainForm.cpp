#include "app/MainForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include "app/BuiltInPages.h"
#include "app/DisplayText.h"
#include "app/FormRecord.h"
#include "app/MemoLines.h"
#include "app/MyHttpConnection.h"
#include "app/ProgramIcon.h"
#include "engine/UrlDecode.h"
#include "platform/AsciiCase.h"
#include "platform/DateTimeText.h"
#include "platform/InOutError.h"
#include "platform/LocalAddress.h"
#include "platform/MemoryStream.h"
#include "platform/ProfileFile.h"
#include "platform/ProgramFile.h"

namespace app {

namespace {

constexpr std::string_view kSection = "Data";
// The display is trimmed to this many lines before each new one is added.
constexpr int kDisplayLineLimit = 200;
// The lines of a burst of requests are shown together after this, so that the display is laid
// out and repainted once for them, not once per line.
constexpr int kDisplayDelayMs = 40;
constexpr std::string_view kLogTimePattern = "HH:NN:SS YYYY/MM/DD";
constexpr std::string_view kTimePagePath = "/time.htm";
constexpr std::string_view kRecorderPath = "/cgi-bin/cgifrm1.exe";
// The largest form body that the recorder takes (a two-field form is a few hundred bytes); a
// longer one is refused before any of it is held. Every arrival shows all received so far, so
// the display's work grows with the square of this.
constexpr std::int32_t kMaxPostedLength = 65536;
// The recorder takes the bytes that have arrived in pieces of this size.
constexpr int kPostedPieceSize = 4096;

QString FromBytes(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToBytes(const QString& text) {
  return text.toLatin1().toStdString();
}

// The text without blanks and control characters at either end.
std::string TrimBlanks(std::string_view text) {
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// One of the log's own bracketed lines: "[" + the local date and time + " " + text + "]".
std::string LogMarkLine(std::string_view text) {
  std::string line = "[";
  line += platform::FormatDateTime(kLogTimePattern, platform::Now());
  line += ' ';
  line += text;
  line += ']';
  return line;
}

// Sends a complete prepared answer; the connection owns the stream from here on.
void SendAnswer(engine::THttpConnection& client, std::string_view answer) {
  auto stream = std::make_unique<platform::TMemoryStream>();
  stream->Append(answer);
  stream->Rewind();
  client.ReplyStream = std::move(stream);
  client.ReplyWithStream();
}

// Holds back the repainting of a control while it is changed, whatever happens meanwhile.
class TRepaintSuspension {
 public:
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

TTalivenForm::TTalivenForm(platform::MessageLoop& loop, std::string programFile,
                           std::unique_ptr<TUrlOpener> urlOpener, TNotifyArea& notifyArea,
                           TDesktop& desktop, QWidget* parent)
    : QWidget(parent),
      HttpServer(loop),
      SysTray(this, notifyArea, desktop),
      FProgramFile(std::move(programFile)),
      FUrlOpener(std::move(urlOpener)),
      FNotifyArea(notifyArea) {
  // The buttons' font where the machine has no such family.
  QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Serif"));
  setupUi(this);
  setWindowIcon(ProgramIcon());
  CenterOnDesktop();
  ConfigureSysTray();

  HttpServer.SetPort("80");
  HttpServer.SetAddr("0.0.0.0");
  HttpServer.DocDir = "/WebShare";
  HttpServer.DefaultDoc = "index.html";
  HttpServer.LingerOnOff = platform::wsLingerOn;
  HttpServer.LingerTimeout = 1;

  Timer_Hide.setInterval(100);
  Timer_Hide.setSingleShot(true);
  FDisplayTimer.setInterval(kDisplayDelayMs);
  FDisplayTimer.setSingleShot(true);

  BindHandlers();
  FormCreate();
}

TTalivenForm::~TTalivenForm() = default;

void TTalivenForm::BindHandlers() {
  const auto bind = [this](void (TTalivenForm::*handler)()) {
    return [this, handler] { Guarded(handler); };
  };
  connect(StartButton, &QPushButton::clicked, this, bind(&TTalivenForm::StartButtonClick));
  connect(StopButton, &QPushButton::clicked, this, bind(&TTalivenForm::StopButtonClick));
  connect(ClearButton, &QPushButton::clicked, this, bind(&TTalivenForm::ClearButtonClick));
  connect(Button_Hide, &QPushButton::clicked, this, bind(&TTalivenForm::Button_HideClick));
  connect(WriteLogFileCheckBox, &QCheckBox::toggled, this,
          bind(&TTalivenForm::WriteLogFileCheckBoxClick));
  connect(CheckBox_AutoHide, &QCheckBox::toggled, this,
          bind(&TTalivenForm::CheckBox_AutoHideClick));
  connect(Image_Banner, &TClickableImage::clicked, this, bind(&TTalivenForm::Image_BannerClick));
  connect(PngSpeedButton1, &QToolButton::clicked, this, bind(&TTalivenForm::PngSpeedButton1Click));
  connect(&Timer_Hide, &QTimer::timeout, this, bind(&TTalivenForm::Timer_HideTimer));
  connect(&FDisplayTimer, &QTimer::timeout, this, bind(&TTalivenForm::ShowPendingActivityLines));
  connect(PopItem_Show, &QAction::triggered, this, bind(&TTalivenForm::PopItem_ShowClick));
  connect(PopItem_Exit, &QAction::triggered, this, bind(&TTalivenForm::PopItem_ExitClick));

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
  HttpServer.OnDocumentOpened = [this](engine::THttpServer&, engine::THttpConnection&,
                                       const platform::TFileIdentity& File, bool& Refused) {
    if (IsOwnFile(File)) Refused = true;
  };
}

void TTalivenForm::ConfigureSysTray() {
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
    Guarded(&TTalivenForm::SysTrayIconDoubleClick);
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
  QMessageBox::critical(this, windowTitle(), FromBytes(text));
}

void TTalivenForm::SetCheckedState(QCheckBox& box, bool checked, void (TTalivenForm::*click)()) {
  if (box.isChecked() == checked) return;
  {
    const QSignalBlocker blocker(box);
    box.setChecked(checked);
  }
  (this->*click)();
}

void TTalivenForm::CenterOnDesktop() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void TTalivenForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window manager's showings (a restore) are not the program's: only these raise OnShow.
  if (!event->spontaneous()) Guarded(&TTalivenForm::FormShow);
}

void TTalivenForm::closeEvent(QCloseEvent* event) {
  // An error while closing keeps the window open. It is reported once the close event has
  // returned: a report shown inside it would make the next close attempt part of this one.
  try {
    FormClose();
    event->accept();
  } catch (const std::exception& e) {
    event->ignore();
    QTimer::singleShot(0, this, [this, text = std::string(e.what())] { ReportError(text); });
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
  QCoreApplication::exit(0);
}

void TTalivenForm::FormCreate() {
  FProgramDir = platform::FolderOf(FProgramFile);
  FIniFileName = platform::SettingsFilePath(FProgramFile);
  FLogFileName = platform::LogFilePath(FProgramFile);
  FOwnFileNames = {FProgramFile, FIniFileName, FLogFileName, RecordFileName()};
}

void TTalivenForm::FormShow() {
  if (FInitialized) return;
  FInitialized = true;
  bool autoHide;
  {
    const platform::ProfileFile ini(FIniFileName);
    PortEdit->setText(FromBytes(ini.ReadString(kSection, "Port", "80")));
    autoHide = ini.ReadBool(kSection, "AutoHide", false);
  }
  ClientCountLabel->setText(QStringLiteral("0 clients"));
  FPendingLines.clear();
  DisplayMemo->clear();
  StartButtonClick();
  SetCheckedState(*CheckBox_AutoHide, autoHide, &TTalivenForm::CheckBox_AutoHideClick);
  if (autoHide) Timer_Hide.start();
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
  ini.WriteInteger(kSection, "DisplayHeader", DisplayHeaderCheckBox->isChecked() ? 1 : 0);
  ini.WriteInteger(kSection, "LogToFile", WriteLogFileCheckBox->isChecked() ? 1 : 0);
}

void TTalivenForm::StartButtonClick() {
  HttpServer.DocDir = FProgramDir;
  HttpServer.DefaultDoc = "index.htm";
  const std::string port = TrimBlanks(ToBytes(PortEdit->text()));
  HttpServer.SetPort(port);
  HttpServer.SetClientClass<TMyHttpConnection>();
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
  FPendingLines.clear();
  DisplayMemo->clear();
}

void TTalivenForm::HttpServerServerStarted() {
  PortEdit->setEnabled(false);
  StartButton->setEnabled(false);
  StopButton->setEnabled(true);
  AddActivityLine("Server is waiting for connections");
}

void TTalivenForm::HttpServerServerStopped() {
  PortEdit->setEnabled(true);
  StartButton->setEnabled(true);
  StopButton->setEnabled(false);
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
  if (!FDisplayTimer.isActive()) FDisplayTimer.start();
}

std::string TTalivenForm::NextRequestNumber() {
  return std::to_string(++FRequestCount);
}

std::string TTalivenForm::RecordFileName() const {
  return FProgramDir + std::string(kRecordFileName);
}

bool TTalivenForm::IsOwnFile(const platform::TFileIdentity& File) const {
  // Looked up again for every document sent, four look-ups (a stat each on Linux): the files
  // may be made (the record file at the first form), replaced (the settings file is written
  // anew, by rename) or removed at any time, and a remembered identity would miss the new one.
  return std::any_of(FOwnFileNames.begin(), FOwnFileNames.end(), [&File](const std::string& own) {
    return platform::IdentifyFile(own) == File;
  });
}

void TTalivenForm::HttpServerGetDocument(engine::THttpConnection& Client,
                                         engine::THttpGetFlag& Flags) {
  const std::string number = NextRequestNumber();
  AddActivityLine("[" + platform::FormatDateTime("HH:NN:SS", platform::Now()) + " " +
                  Client.PeerAddr() + "] " + number + ": GET " + OneLineText(Client.Path));
  ListHeaderLines(Client);
  if (platform::EqualsIgnoringAsciiCase(Client.Path, kTimePagePath)) {
    SendTimePage(Client, Flags);
  }
}

// The answer is the engine's: the own files are refused once opened, by identity.
void TTalivenForm::HttpServerHeadDocument(engine::THttpConnection& Client, engine::THttpGetFlag&) {
  AddActivityLine(NextRequestNumber() + ": HEAD " + OneLineText(Client.Path));
}

void TTalivenForm::SendTimePage(engine::THttpConnection& Client, engine::THttpGetFlag& Flags) {
  Flags = engine::hgWillSendMySelf;
  SendAnswer(Client,
             TimePageAnswer(Client.Version, platform::RegionalDateTimeText(platform::Now())));
}

void TTalivenForm::HttpServerPostDocument(engine::THttpConnection& Client,
                                          engine::THttpGetFlag& Flags) {
  AddActivityLine(NextRequestNumber() + ": POST " + OneLineText(Client.Path));
  ListHeaderLines(Client);
  // Any other path, and a body that is missing or too long to be held, keep the refusal
  // (hg404) that the event arrives with.
  if (!platform::EqualsIgnoringAsciiCase(Client.Path, kRecorderPath)) return;
  if (Client.ContentLength <= 0 || Client.ContentLength > kMaxPostedLength) return;
  auto& client = dynamic_cast<TMyHttpConnection&>(Client);
  Flags = engine::hgAcceptData;
  client.SetLineMode(false);  // the body arrives as raw bytes, those that came with the header too
  client.PostData.clear();
}

void TTalivenForm::HttpServerPostedData(engine::THttpConnection& Client) {
  auto& client = dynamic_cast<TMyHttpConnection&>(Client);
  const std::size_t declared = static_cast<std::size_t>(client.ContentLength);
  char piece[kPostedPieceSize];
  if (client.PostData.size() >= declared) {
    // Bytes beyond the declared length are dropped unseen.
    client.Receive(piece, sizeof piece);
    return;
  }
  const std::size_t before = client.PostData.size();
  while (client.PostData.size() < declared) {
    const int wanted = static_cast<int>(std::min(declared - client.PostData.size(), sizeof piece));
    const int count = client.Receive(piece, wanted);
    if (count <= 0) break;
    client.PostData.append(piece, static_cast<std::size_t>(count));
    if (count < wanted) break;  // all that has arrived
  }
  if (client.PostData.size() == before) return;
  // Everything received so far, up to a zero byte, on one line.
  AddActivityLine("Data: '" + OneLineText(client.PostData.c_str()) + "'");
  // Only the recorder's path has its body accepted.
  if (client.PostData.size() == declared) RecordFormData(client);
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
    SendAnswer(Client, NotRecordedPageAnswer(Client.Version, first, last, address));
    return;
  }
  SendAnswer(Client, RecordedPageAnswer(Client.Version, first, last, address));
}

void TTalivenForm::AddActivityLine(const std::string& line) {
  FPendingLines.push_back(line);
  if (!FDisplayTimer.isActive()) FDisplayTimer.start();
  if (!FLogOpen) return;
  try {
    FLogFile.WriteLine(line);
  } catch (const platform::EInOutError& e) {
    // Straight to the display, after the line: this one is neither trimmed, scrolled to nor
    // logged.
    ShowPendingActivityLines();
    AppendMemoLine(*DisplayMemo, "*** Exception" + std::string(e.KindName()) + ": " + e.what() +
                                     " writing to log file ***");
  }
}

void TTalivenForm::ShowPendingActivityLines() {
  FDisplayTimer.stop();
  if (std::exchange(FClientCountChanged, false)) {
    ClientCountLabel->setText(QString::number(HttpServer.ClientCount()) +
                              QStringLiteral(" clients"));
  }
  if (FPendingLines.empty()) return;
  const TRepaintSuspension suspended(*DisplayMemo);
  // Each line as if it had been shown on its own: the oldest lines beyond the limit go first.
  AppendMemoLinesWithLimit(*DisplayMemo, FPendingLines, kDisplayLineLimit);
  FPendingLines.clear();
  // Scrolling while the repainting is held back costs no copying of the visible lines; the
  // one repaint afterwards shows the final position.
  ScrollMemoToCaret(*DisplayMemo);
}

void TTalivenForm::ListHeaderLines(const engine::THttpConnection& client) {
  if (!DisplayHeaderCheckBox->isChecked()) return;
  int number = 0;
  for (const std::string& header : client.HeaderLines) {
    AddActivityLine("HDR" + std::to_string(++number) + ") " + OneLineText(header));
  }
}

void TTalivenForm::OpenLogFile() {
  if (FLogOpen) return;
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
  FLogOpen = false;
  FLogFile.WriteLine(LogMarkLine("Log file Closed."));
  FLogFile.Close();
}

void TTalivenForm::WriteLogFileCheckBoxClick() {
  if (WriteLogFileCheckBox->isChecked()) {
    OpenLogFile();
  } else {
    CloseLogFile();
  }
  SetCheckedState(*WriteLogFileCheckBox, FLogOpen, &TTalivenForm::WriteLogFileCheckBoxClick);
}

std::string TTalivenForm::ServedPort() const {
  // Port "0" listens on a port that the system picks.
  return HttpServer.IsListening() ? std::to_string(HttpServer.BoundPort()) : HttpServer.Port();
}

void TTalivenForm::Image_BannerClick() {
  FUrlOpener->OpenUrl("http://localhost:" + ServedPort() + "/");
}

void TTalivenForm::PngSpeedButton1Click() {
  // The addresses that other devices on the network would use to reach this server.
  if (!FShareWindow) {
    const auto target = [this] {
      TShareTarget shared{platform::NetworkIPv4Addresses(), std::nullopt};
      if (HttpServer.IsListening()) shared.port = HttpServer.BoundPort();
      return shared;
    };
    FShareWindow = std::make_unique<TShareWindow>(target, *FUrlOpener, this);
  }
  FShareWindow->Refresh();
  FShareWindow->show();
  FShareWindow->raise();
  FShareWindow->activateWindow();
}

void TTalivenForm::Button_HideClick() {
  // Without a notification area there would be no icon to bring a hidden window back.
  if (FNotifyArea.IsAvailable()) {
    setVisible(false);
  } else {
    showMinimized();
  }
}

void TTalivenForm::CheckBox_AutoHideClick() {
  platform::ProfileFile(FIniFileName)
      .WriteBool(kSection, "AutoHide", CheckBox_AutoHide->isChecked());
}

void TTalivenForm::Timer_HideTimer() {
  Timer_Hide.stop();
  Button_HideClick();
}

void TTalivenForm::PopItem_ShowClick() {
  setVisible(true);
}

void TTalivenForm::PopItem_ExitClick() {
  // The toolkit ends its loop by itself only when a visible window closes.
  if (close()) QCoreApplication::quit();
}

void TTalivenForm::SysTrayIconDoubleClick() {
  setVisible(true);
}

}  // namespace app
