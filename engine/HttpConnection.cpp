// One request's hops, in order: the events raised from the loop and the messages posted.
//
//  1. The listening socket is readable: the listener accepts, creates this connection, attaches
//     the descriptor (watched for reading) and raises the client-connect event.
//  2. The connection is readable: one read takes what has arrived into the receive buffer,
//     and in line mode OnDataAvailable is raised once per complete line, all in this event:
//     the request line, each header line, then the empty line, which dispatches the request.
//     The application's document handler decides; a file is opened, the document-opened event
//     may still refuse it, then the head goes into the send queue and AnswerDataSent reads the
//     first piece (at most 1,460 bytes) and sends it.
//  3. Sending stages the piece in the socket's staging area, where it counts as handed to the
//     network, and posts WM_SOCKET_DATA_SENT. The staged bytes reach the kernel in one call
//     when the area fills, before the loop looks at its descriptors or waits, and at the end
//     of ProcessMessages; what the kernel does not take waits for the socket to become
//     writable, and then the data-sent notice waits for it.
//  4. WM_SOCKET_DATA_SENT raises OnDataSent: AnswerDataSent reads and sends the next piece;
//     one message per piece, until the announced length has gone or a read finds the end.
//  5. At the end the stream is freed and WM_ANSWER_DONE is posted. An answer that closes the
//     connection first has ShutDown(1) write what is staged and end the sending direction; a
//     kept one leaves sending open.
//  6. WM_ANSWER_DONE: on a kept connection the request's fields and header lines are freed,
//     the connection waits for a request line again (KeptIdle), and a line held behind the
//     answer (below) is taken now: hop 2 again, for the next request. Otherwise CloseDelayed
//     posts WM_SOCKET_CLOSE_DELAYED.
//  7. WM_SOCKET_CLOSE_DELAYED closes the session: bytes that arrived are discarded, the
//     descriptor is closed (or held by the loop's lingering closer while sent data is
//     unacknowledged), and the listener is sent WM_SOCKET_CLIENT_CLOSED.
//  8. WM_SOCKET_CLIENT_CLOSED: the listener raises the client-disconnect event and frees the
//     connection.
//
// The life of a connection as RequestState and Waiting, and what moves it (a kept connection
// goes round; the keep decision and whether the answer's head carried it travel beside):
//
//   rsRequestLine/kRequest --first byte, then the request line--> rsHeaderLines/kHead
//   rsHeaderLines/kHead    --empty line: decision, dispatch-----> rsRequestBody/kAnswer
//                          --(a POST whose body is accepted)----> rsRequestBody/kBody
//   rsRequestBody/kBody    --ResumeLineMode: the body is whole--> rsRequestBody/kAnswer
//   rsRequestBody/kAnswer  --WM_ANSWER_DONE, kept--------------> rsRequestLine/kRequest
//                          --WM_ANSWER_DONE or refusal, closing-> the delayed close
//
// While an answer is made or sent (kAnswer) the lines of the next request are held: the
// handler takes nothing, so the socket stops reading until WM_ANSWER_DONE takes the first of
// them, and a client that pipelines has at most the socket's line limit held for it. Behind an
// answer that closes they are taken and dropped; the close reads and discards what else came,
// so the client sees no reset. A client that shuts down its sending after its requests has
// each answered: the socket offers the end only once everything held has been taken, and closes
// once the last answer is sent. Whatever turns the decision to a close (a body not taken, an
// answer cut short, an application stream without a decided head) ends the connection at the
// end of that answer, as an answer to a request that asked to close does.
//
// Beside the hops, the server's sweep (one timer for all its connections, once a second while
// it has any) asks each connection whether it has waited too long for its client: for a request
// since the accept or the last answer's end, for the rest of a head since its first byte, for
// posted data since the head or its last arrival, for the kernel to take a waiting answer since
// it last took any. An overdue connection ends at once, as in hop 7, with no answer: closed, or
// aborted when its client stopped reading, so that nothing lingers for it.
#include "engine/HttpConnection.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "engine/ByteRange.h"
#include "engine/ContentType.h"
#include "engine/DocumentName.h"
#include "engine/HtmlEscape.h"
#include "engine/KeepDecision.h"
#include "engine/Revalidation.h"
#include "platform/AsciiText.h"
#include "platform/FileStream.h"
#include "platform/IntegerText.h"
#include "platform/MemoryStream.h"

namespace engine {

namespace {

using platform::EqualsIgnoringAsciiCase;

void UpperCaseAscii(std::string& text) {
  for (char& c : text) c = platform::AsciiUpper(c);
}

// The token that starts after the blanks at pos and runs to the next blank; pos ends on that
// blank (or at the end). Only the blank separates tokens: a TAB is an ordinary byte.
std::string_view NextToken(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && line[pos] == ' ') ++pos;
  const std::size_t start = pos;
  while (pos < line.size() && line[pos] != ' ') ++pos;
  return line.substr(start, pos - start);
}

// True when text holds a control byte (below the blank, or DEL).
bool HasControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The header names that fill a field, compared in this order; a null field is Content-Length.
struct KnownHeader {
  std::string_view Name;
  std::string THttpConnection::*Field;
};
constexpr std::array<KnownHeader, 9> kKnownHeaders{{
    {"content-type:", &THttpConnection::HdrContentType},
    {"content-length:", nullptr},
    {"Accept:", &THttpConnection::HdrAccept},
    {"Referer:", &THttpConnection::HdrReferer},
    {"Accept-Language:", &THttpConnection::HdrAcceptLanguage},
    {"Accept-Encoding:", &THttpConnection::HdrAcceptEncoding},
    {"User-Agent:", &THttpConnection::HdrUserAgent},
    {"Host:", &THttpConnection::HdrHost},
    {"Connection:", &THttpConnection::HdrConnection},
}};

constexpr std::string_view kNotFoundBodyStart =
    "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY><H1>404 Not Found</H1>"
    "The requested URL ";
constexpr std::string_view kNotFoundBodyEnd = " was not found on this server.<P></BODY></HTML>\r\n";

// The head of a document answer: the whole document (200), or the part that range names (206).
// A validator left empty has no line: Last-Modified for a document without a date; the tag, and
// the lines sent with it, for an answer that is not revalidated.
std::string DocumentHead(THttpConnection& connection, std::string_view type,
                         const TByteRange& range, std::int64_t size,
                         const TDocumentValidators& validators) {
  const bool part = range.Answer == TRangeAnswer::raPart;
  const std::string length = std::to_string(part ? range.Length() : size);
  const std::string content_range = part ? "bytes " + std::to_string(range.First) + "-" +
                                               std::to_string(range.Last) + "/" +
                                               std::to_string(size)
                                         : std::string();
  std::array<THeaderField, 7> fields;
  std::size_t count = 0;
  fields[count++] = {"Content-Type", type};
  fields[count++] = {"Content-Length", length};
  if (part) fields[count++] = {"Content-Range", content_range};
  if (!validators.Modified.empty()) fields[count++] = {"Last-Modified", validators.Modified};
  if (!validators.Tag.empty()) {
    fields[count++] = {"ETag", validators.Tag};
    fields[count++] = {"Accept-Ranges", "bytes"};
    fields[count++] = {"Cache-Control", "no-cache"};
  }
  return connection.AnswerHead(part ? "206 Partial Content" : "200 OK",
                               std::span<const THeaderField>(fields).first(count));
}

}  // namespace

THttpConnection::THttpConnection(platform::MessageLoop& loop) : TClientSocket(loop) {
  Await(Waiting::kRequest, Clock::now());  // made when its client is accepted
  SetLineMode(true);
  LineEdit = false;
  LineEnd = '\n';
  OnDataAvailable = [this](TCustomLineSocket& Sender, std::uint16_t Error) {
    RequestDataAvailable(Sender, Error);
  };
}

THttpConnection::~THttpConnection() = default;

void THttpConnection::ResumeLineMode() {
  SetLineMode(true);
  if (waiting_ == Waiting::kBody) waiting_ = Waiting::kAnswer;  // the body is complete
}

std::string THttpConnection::AnswerHead(std::string_view Status,
                                        std::span<const THeaderField> Fields) {
  head_with_decision_ = true;
  return StatusHead(Version, Status, Fields, keeps_);
}

std::string THttpConnection::AnswerHead(std::string_view Status,
                                        std::initializer_list<THeaderField> Fields) {
  return AnswerHead(Status, std::span<const THeaderField>(Fields.begin(), Fields.size()));
}

void THttpConnection::DoGetDocument(THttpGetFlag& Flags) {
  if (OnGetDocument) OnGetDocument(*this, Flags);
}

void THttpConnection::DoHeadDocument(THttpGetFlag& Flags) {
  if (OnHeadDocument) OnHeadDocument(*this, Flags);
}

void THttpConnection::DoPostDocument(THttpGetFlag& Flags) {
  if (OnPostDocument) OnPostDocument(*this, Flags);
}

void THttpConnection::DoDocumentOpened(const platform::TFileStatus& File, bool& Refused) {
  if (OnDocumentOpened) OnDocumentOpened(*this, File, Refused);
}

// The life of a request, one data-available event (one line in line mode) at a time.
void THttpConnection::RequestDataAvailable(platform::TCustomLineSocket&, std::uint16_t Error) {
  switch (request_state_) {
    case rsRequestLine:
    case rsHeaderLines:
      TakeHeadLine(ReceiveStr());
      break;
    case rsRequestBody:
      if (waiting_ == Waiting::kAnswer && keeps_) {
        break;  // the next request, held: taking nothing stops the socket's reading
      }
      if (PostedDataAccepted && OnPostedData) {
        body_arrival_ = Clock::now();
        OnPostedData(*this, Error);  // the handler takes the bytes itself
      } else {
        ReceivedLine = ReceiveStr();  // not asked for (a second request among them): dropped
      }
      break;
  }
}

// A line of a head, received: into ReceivedLine without its LF and one CR right before that LF.
void THttpConnection::TakeHeadLine(std::string Line) {
  const bool cut = DropCount() != drops_seen_;
  drops_seen_ = DropCount();
  ReceivedLine = std::move(Line);
  const std::size_t received = ReceivedLine.size();
  if (!ReceivedLine.empty() && ReceivedLine.back() == '\n') {
    ReceivedLine.pop_back();
    if (!ReceivedLine.empty() && ReceivedLine.back() == '\r') ReceivedLine.pop_back();
  }
  if (request_state_ == rsHeaderLines) {
    // The rest of a line whose beginning the socket dropped: none of it counts or is kept.
    if (!cut) ReceiveHeaderLine(received);
    return;
  }
  // Whatever the line, an empty one too, it starts a request; its head is timed from the
  // first byte that came (a sweep may have seen it already), or from the end of the answer
  // it was held behind.
  if (waiting_ != Waiting::kHead) Await(Waiting::kHead, std::max(UnreadSince(), waiting_since_));
  head_bytes_ = received;
  StartRequest();
  ParseRequestLine();
  request_state_ = rsHeaderLines;
}

// A header line, or the empty line that ends the head and dispatches the request. What the
// head may hold is bounded: past the limit the request is refused unseen.
void THttpConnection::ReceiveHeaderLine(std::size_t received) {
  head_bytes_ += received + (ReceivedLine.empty() ? 0 : kHeaderLineCost);
  if (head_bytes_ > kMaxHeadBytes) {
    FreeHeaderLines();
    request_state_ = rsRequestBody;  // whatever else comes is dropped until the close
    ReplyNotFoundAndClose();
    return;
  }
  if (ReceivedLine.empty()) {
    request_state_ = rsRequestBody;  // before the dispatch: its handlers see the new state
    DispatchRequest();
    // The handler has read them and the answer has taken what it needs (a range): a connection
    // that goes on sending, waiting for a body or kept alive holds none of them.
    FreeHeaderLines();
  } else {
    RecogniseHeader();
    HeaderLines.push_back(std::move(ReceivedLine));
  }
}

// Their storage goes too: clearing would keep it until the connection ends.
void THttpConnection::FreeHeaderLines() {
  std::vector<std::string>().swap(HeaderLines);
}

void THttpConnection::StartRequest() {
  for (const KnownHeader& header : kKnownHeaders) {
    if (header.Field) (this->*header.Field).clear();
  }
  ContentLength = 0;
  HeaderLines.clear();
  PostedDataAccepted = false;
  keeps_ = false;
  head_with_decision_ = false;
}

// What a kept connection holds of its last request goes, storage and all: an idle connection
// costs its socket and little else.
void THttpConnection::ForgetRequest() {
  for (std::string* text :
       {&ReceivedLine, &Method, &Version, &Path, &Params, &Document, &DocumentContentType}) {
    std::string().swap(*text);
  }
  for (const KnownHeader& header : kKnownHeaders) {
    if (header.Field) std::string().swap(this->*header.Field);
  }
  FreeHeaderLines();
  ContentLength = 0;
  DocumentDate = 0;
  PostedDataAccepted = false;
  head_with_decision_ = false;
}

// Splits ReceivedLine into Method, Path, Params and Version; anything after the version is
// ignored.
void THttpConnection::ParseRequestLine() {
  const std::string_view line = ReceivedLine;
  std::size_t pos = line.find(' ');
  if (pos == std::string_view::npos) pos = line.size();
  Method.assign(line.substr(0, pos));
  UpperCaseAscii(Method);

  const std::string_view target = NextToken(line, pos);
  const std::size_t query = target.find('?');
  if (query == std::string_view::npos) {
    Path.assign(target);
    Params.clear();
  } else {
    Path.assign(target.substr(0, query));
    Params.assign(target.substr(query + 1));
  }

  std::string version(NextToken(line, pos));
  UpperCaseAscii(version);
  const std::string_view trimmed = platform::TrimControlsAndBlanks(version);
  // Every status line starts with the version: a bare CR or another control byte in it would
  // let the request write lines of its own into the answer.
  if (trimmed.empty() || HasControlByte(trimmed)) {
    Version = "HTTP/1.0";
  } else {
    Version.assign(trimmed);
  }
}

// Fills the field of a known header from ReceivedLine; the last of a repeated header counts.
void THttpConnection::RecogniseHeader() {
  const std::string_view line = ReceivedLine;
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::size_t start = colon + 1;
  while (start < line.size() && line[start] == ' ') ++start;
  const std::string_view value = line.substr(start);

  for (const KnownHeader& header : kKnownHeaders) {
    if (!EqualsIgnoringAsciiCase(line.substr(0, header.Name.size()), header.Name)) continue;
    if (header.Field) {
      (this->*header.Field).assign(value);
    } else {
      std::int32_t length;
      if (platform::ParseInteger32(value, length)) ContentLength = length;
    }
    return;
  }
}

// Names the document and hands the request to its method; other methods get "404 Not Found".
void THttpConnection::DispatchRequest() {
  waiting_ = Waiting::kAnswer;
  ++requests_;
  keeps_ = RequestKeepsConnection({Version, Method, HeaderLines, HdrConnection, requests_});
  if (Path.empty()) {
    // A request line without a path names no document.
    Document.clear();
    ReplyNotFoundAndClose();
    return;
  }
  Document = BuildDocumentName(DocDir, Path, DefaultDoc);

  if (Method == "GET") {
    AnswerGet();
  } else if (Method == "POST") {
    AnswerPost();
  } else if (Method == "HEAD") {
    AnswerHead();
  } else {
    ReplyNotFoundAndClose();
  }
}

void THttpConnection::AnswerGet() {
  THttpGetFlag Flags = hgSendDoc;
  DoGetDocument(Flags);
  ActOnDocumentFlag(Flags, true);
}

void THttpConnection::AnswerHead() {
  THttpGetFlag Flags = hgSendDoc;
  DoHeadDocument(Flags);
  ActOnDocumentFlag(Flags, false);
}

// What GET and HEAD do with the decision of their handler.
void THttpConnection::ActOnDocumentFlag(THttpGetFlag Flags, bool WithBody) {
  switch (Flags) {
    case hgSendDoc:
      SendDocumentFile(WithBody);
      break;
    case hgSendStream:
      ReplyWithStream();
      break;
    case hgWillSendMySelf:
      break;
    case hg404:
      ReplyNotFoundThenEnd();
      break;
    case hgAcceptData:
      keeps_ = false;
      CloseDelayed();  // posted data is for POST only
      break;
  }
}

void THttpConnection::AnswerPost() {
  THttpGetFlag Flags = hg404;
  DoPostDocument(Flags);
  switch (Flags) {
    case hg404:
      ReplyNotFoundAndClose();
      break;
    case hgAcceptData:
      PostedDataAccepted = true;
      Await(Waiting::kBody, Clock::now());
      break;
    default:
      // The application answers, or nobody does; a body nobody takes would be read as the
      // next request.
      if (ContentLength != 0) keeps_ = false;
      break;
  }
}

void THttpConnection::AnswerDone() {
  // Raw bytes after an answer could only be the rest of a body.
  if (!keeps_ || !LineMode()) {
    CloseDelayed();  // what arrives until then is dropped
    return;
  }
  request_state_ = rsRequestLine;
  ForgetRequest();
  Await(Waiting::kRequest, Clock::now());
  TakeHeldRequest();
}

// The socket stopped reading when it offered a line that was held; receiving that line is what
// lets it go on, and brings the lines behind it in a later message.
void THttpConnection::TakeHeldRequest() {
  if (State() != platform::wsConnected || UnreadByteCount() == 0) return;
  std::string line = ReceiveStr();
  if (!line.empty()) TakeHeadLine(std::move(line));
}

void THttpConnection::HandleMessage(const platform::Message& msg) {
  if (msg.Msg == WM_ANSWER_DONE) {
    AnswerDone();
  } else {
    TClientSocket::HandleMessage(msg);
  }
}

std::string THttpConnection::NotFoundAnswer() {
  std::string body;
  body.reserve(kNotFoundBodyStart.size() + Path.size() + kNotFoundBodyEnd.size());
  body += kNotFoundBodyStart;
  AppendHtmlEscaped(body, Path);
  body += kNotFoundBodyEnd;
  const std::string length = std::to_string(body.size());
  return AnswerHead("404 Not Found", {{"Content-Type", "text/html"}, {"Content-Length", length}}) +
         body;
}

void THttpConnection::ReplyNotFound() {
  waiting_ = Waiting::kAnswer;
  SendStr(NotFoundAnswer());
}

// The not-found answer, then a close that the request's Connection header does not change.
void THttpConnection::ReplyNotFoundAndClose() {
  keeps_ = false;
  ReplyNotFound();
  CloseDelayed();
}

void THttpConnection::ReplyNotFoundThenEnd() {
  EndWithPrepared(NotFoundAnswer());
}

// The next request waits for the data-sent event, as behind any streamed answer: a client
// that does not read cannot have answers pile up.
void THttpConnection::ReplyWithPrepared(std::string Answer) {
  auto stream = std::make_unique<platform::TMemoryStream>();
  stream->Append(Answer);
  stream->Rewind();
  ReplyStream = std::move(stream);
  ReplyRemaining = -1;
  ReplyWithStream();
}

void THttpConnection::SendDocumentFile(bool WithBody) {
  // The presence test opens the file that is sent, by the name it examined: opening Document
  // itself would let the system resolve ".." after a symbolic link, outside DocDir.
  platform::TFileStatus status;
  auto file = OpenDocumentToSend(status);
  if (!file) {
    // Not there (or unreadable, or refused): a folder may be answered instead.
    ReplyStream.reset();
    if (!ReplyWithFolder(WithBody)) ReplyNotFoundThenEnd();
    return;
  }
  SendOpenedDocument(std::move(file), status, WithBody);
}

std::unique_ptr<platform::TFileStream> THttpConnection::OpenDocumentToSend(
    platform::TFileStatus& Status) {
  auto file = OpenPresentDocument(DocDir, Document, Status);
  if (!file) return nullptr;
  bool refused = false;
  DoDocumentOpened(Status, refused);
  if (refused) return nullptr;  // closed unread
  return file;
}

void THttpConnection::SendOpenedDocument(std::unique_ptr<platform::TFileStream> File,
                                         const platform::TFileStatus& Status, bool WithBody) {
  DocumentDate = FileTimeToDateTime(Status.LastWrite);
  DocumentContentType = ContentTypeFromName(Document);
  const std::int64_t size = Status.Size;
  const std::string modified = DocumentDate != 0 ? HttpDateText(DocumentDate) + " GMT" : "";
  // HTTP/1.0 answers stay as they were: no tag, and no request judged by one.
  const bool revalidates = Version == "HTTP/1.1";
  const std::string tag = revalidates ? EntityTag(size, Status.LastWrite) : "";
  if (revalidates && (Method == "GET" || Method == "HEAD") &&
      ClientCopyIsCurrent(LastHeaderValue(HeaderLines, "If-None-Match:"),
                          LastHeaderValue(HeaderLines, "If-Modified-Since:"), tag, modified)) {
    EndWithPrepared(
        AnswerHead("304 Not Modified",
                   {{"ETag", tag}, {"Last-Modified", modified}, {"Cache-Control", "no-cache"}}));
    return;  // the file closes unread
  }
  const TDocumentValidators validators{modified, tag};
  const TByteRange range =
      DecideByteRange(LastHeaderValue(HeaderLines, "Range:"),
                      LastHeaderValue(HeaderLines, "If-Range:"), size, validators);
  if (range.Answer == TRangeAnswer::raUnsatisfiable) {
    ReplyRangeNotSatisfiable(size);  // the file closes unread
    return;
  }
  ReplyStream = std::move(File);
  std::int64_t length = size;
  if (range.Answer == TRangeAnswer::raPart) {
    ReplyStream->Seek(range.First, platform::soBeginning);
    length = range.Length();
  }
  ReplyRemaining = WithBody ? length : 0;
  InstallAnswerDataSent();
  PutStringInSendBuffer(DocumentHead(*this, DocumentContentType, range, size, validators));

  if (WithBody) {
    ReplyWithStream();
  } else {
    Send(nullptr, 0);  // writes the header; the data-sent event then ends the answer
  }
}

// The answer to a range that starts after the document's end.
void THttpConnection::ReplyRangeNotSatisfiable(std::int64_t Size) {
  const std::string range = "bytes */" + std::to_string(Size);
  EndWithPrepared(
      AnswerHead("416 Range Not Satisfiable", {{"Content-Range", range}, {"Content-Length", "0"}}));
}

void THttpConnection::EndWithPrepared(std::string Answer) {
  if (keeps_) {
    ReplyWithPrepared(std::move(Answer));
    return;
  }
  SendStr(Answer);
  CloseDelayed();
}

void THttpConnection::ReplyWithStream() {
  // A body not declared taken, or a head that may end its answer by the close: nothing after
  // this answer could be found.
  if (waiting_ == Waiting::kBody || !head_with_decision_) keeps_ = false;
  waiting_ = Waiting::kAnswer;
  if (!ReplyStream) {
    keeps_ = false;
    CloseDelayed();
    return;
  }
  InstallAnswerDataSent();
  AnswerDataSent(*this, 0);
}

// Allocates the piece buffer once per connection and routes OnDataSent to the stream sender.
void THttpConnection::InstallAnswerDataSent() {
  if (!PieceBuffer) PieceBuffer = std::make_unique_for_overwrite<char[]>(BufSize());
  OnDataSent = [this](TCustomLineSocket& Sender, std::uint16_t Error) {
    AnswerDataSent(Sender, Error);
  };
}

// One piece per call, the next only once the previous one has been handed to the network.
void THttpConnection::AnswerDataSent(platform::TCustomLineSocket&, std::uint16_t) {
  if (!ReplyStream) return;
  std::int64_t wanted = BufSize();
  if (ReplyRemaining >= 0) wanted = std::min(wanted, ReplyRemaining);
  const std::int64_t count = wanted > 0 ? ReplyStream->Read(PieceBuffer.get(), wanted) : 0;
  if (count > 0) {
    if (ReplyRemaining > 0) ReplyRemaining -= count;
    // A client that has gone gets nothing; the stream goes with the connection.
    if (State() == platform::wsConnected) Send(PieceBuffer.get(), static_cast<int>(count));
    return;
  }
  // The end, the announced length reached, or a read error, which ends the answer short: its
  // client can only tell by the close.
  if (ReplyRemaining > 0) keeps_ = false;
  ReplyStream.reset();
  ReplyRemaining = -1;
  // Only the header of an empty file can still wait in the queue; it must leave first.
  if (BufferedByteCount() > 0) Send(nullptr, 0);
  if (!keeps_) ShutDown(1);
  Post(WM_ANSWER_DONE);
}

void THttpConnection::Await(Waiting What, Clock::time_point Since) {
  waiting_ = What;
  waiting_since_ = Since;
  body_arrival_ = Since;
}

bool THttpConnection::EndIfOverdue(Clock::time_point Now) {
  if (State() != platform::wsConnected) return false;
  if (WaitsForRoom() && Now - SendProgressTime() >= Timeouts.Send) {
    Abort();  // nothing lingers for a reader that does not read
    return true;
  }
  // The first bytes of a request make it a head, timed from their arrival even when the socket
  // drops them later as part of an overlong line.
  if (waiting_ == Waiting::kRequest && UnreadByteCount() > 0) {
    Await(Waiting::kHead, std::max(UnreadSince(), waiting_since_));
  }
  if (!Overdue(Now)) return false;
  Close();  // what arrived is discarded; the client sees the end of the connection
  return true;
}

bool THttpConnection::Overdue(Clock::time_point Now) const {
  switch (waiting_) {
    case Waiting::kRequest:
      return Now - waiting_since_ >= (requests_ == 0 ? Timeouts.Idle : Timeouts.KeptIdle);
    case Waiting::kHead:
      return Now - waiting_since_ >= Timeouts.Head;
    case Waiting::kBody:
      return Now - waiting_since_ >= Timeouts.Body || Now - body_arrival_ >= Timeouts.BodyPause;
    case Waiting::kAnswer:
      return false;  // only a send that the kernel stopped taking, looked at before
  }
  return false;
}

}  // namespace engine
