// One accepted HTTP client: reads a request line and its header lines, names the document,
// raises the method's event and answers with the document (or the byte range of it that the
// request asks for), a prepared stream, while folders are listed a folder's listing or its
// redirect (FolderAnswers.cpp), or "404 Not Found", one piece per data-sent event.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/HttpDate.h"
#include "engine/HttpTimeouts.h"
#include "engine/StatusHead.h"
#include "platform/ClientSocket.h"
#include "platform/FileStream.h"
#include "platform/Stream.h"

namespace engine {

// Posted by the stream sender to the connection itself when a streamed answer has ended.
inline constexpr unsigned WM_ANSWER_DONE = platform::kFirstOwnMessage + 40;

// The most that a request line and its header lines may take, line ends included, each stored
// header line with kHeaderLineCost added.
inline constexpr std::size_t kMaxHeadBytes = 65536;
// What keeping a header line costs beyond its bytes. A line is a 32-byte string in HeaderLines,
// whose doubling may hold twice the slots it fills: 64. A line of 16 bytes or more also takes a
// heap block of up to its length + 32 (a string's first block holds 30 bytes; the allocator adds
// 8 and rounds to 16), which the count's margin covers: a line costs at most 1.4 times what it
// counts (a 16-byte one: 112 for 80), so a head at the bound holds under 90 KiB of lines,
// whatever their lengths. Counting bytes alone let 32,000 one-byte lines hold 1 MiB.
inline constexpr std::size_t kHeaderLineCost = 64;
static_assert(kHeaderLineCost >= 2 * sizeof(std::string));

// Where reception of the current request stands; the life beside it is written at the top of
// HttpConnection.cpp.
enum TRequestState : std::uint8_t {
  rsRequestLine,  // waiting for a request line
  rsHeaderLines,  // reading header lines
  rsRequestBody,  // dispatched; whatever arrives now is posted data
};

// The answer decision a document event handler leaves in its Flags argument.
enum THttpGetFlag : std::uint8_t {
  hgSendDoc,
  hgSendStream,
  hgWillSendMySelf,
  hg404,
  hgAcceptData,
};

class THttpConnection : public platform::TClientSocket {
 public:
  using THttpGetConnEvent = std::function<void(THttpConnection& Sender, THttpGetFlag& Flags)>;
  using TDocumentOpenedEvent = std::function<void(
      THttpConnection& Sender, const platform::TFileStatus& File, bool& Refused)>;
  using TListingEntryEvent = std::function<void(THttpConnection& Sender, const std::string& Name,
                                                const platform::TFileStatus& File, bool& Hidden)>;

  explicit THttpConnection(platform::MessageLoop& loop);
  ~THttpConnection() override;

  // The request as the application's handlers read it.
  std::string Method;  // upper-cased
  // Upper-cased and trimmed; "HTTP/1.0" when the request has none, or one holding a control byte.
  std::string Version;
  std::string Path;    // before the first "?", not URL-decoded
  std::string Params;  // after the first "?", not URL-decoded
  std::vector<std::string> HeaderLines;
  // Where reception stands: the application reads it, only the connection moves it.
  const TRequestState& RequestState = request_state_;
  std::string DocDir;
  std::string DefaultDoc;
  std::string Document;  // file name of the requested document, built at dispatch
  std::unique_ptr<platform::TStream> ReplyStream;  // what the stream sender sends, owned
  std::int32_t ContentLength = 0;
  std::string HdrContentType;
  std::string HdrAccept;
  std::string HdrReferer;
  std::string HdrAcceptLanguage;
  std::string HdrAcceptEncoding;
  std::string HdrUserAgent;
  std::string HdrHost;
  std::string HdrConnection;
  THttpTimeouts Timeouts;  // copied from the server when the connection is prepared

  THttpGetConnEvent OnGetDocument;
  THttpGetConnEvent OnHeadDocument;
  THttpGetConnEvent OnPostDocument;
  TDataAvailable OnPostedData;  // each arrival of accepted posted data
  // The document to be sent has been opened and nothing of the answer has gone yet; File is the
  // status of the very file opened (its identity, times and size). A handler that sets Refused
  // has it answered as a missing document. Looking costs the engine nothing: the presence
  // test's own look at the file tells it.
  TDocumentOpenedEvent OnDocumentOpened;
  // Whether a folder without its default document is listed (and a folder's path without its
  // final "/" sent to the path with it); asked at each such request, so that a change reaches
  // kept connections at once. Unset: never.
  std::function<bool()> ListsFolders;
  // An entry of a folder about to be listed, which the name rules let through: Name is its
  // absolute, normalised name, File the status of what it leads to. A handler that sets Hidden
  // leaves it out of the page.
  TListingEntryEvent OnListingEntry;

  // Whether the connection stays open after this request's answer: decided once the head is
  // complete, from the head alone (see RequestKeepsConnection); turned to a close, never back,
  // by whatever keeps the next request from being found (a body left unread, an answer cut
  // short). Every head the connection builds says it.
  bool KeepsConnection() const { return keeps_; }
  // The head of an answer with this request's version and decision. An application that
  // answers with a prepared stream builds its head here: only then may the connection serve
  // the next request after it, since a head built otherwise may end its answer by the close.
  std::string AnswerHead(std::string_view Status, std::span<const THeaderField> Fields);
  std::string AnswerHead(std::string_view Status, std::initializer_list<THeaderField> Fields);
  // Switches line mode on again, for an application that switched it off to take posted data.
  // It also tells that the body has been taken whole: on a kept connection what follows it is
  // the next request.
  virtual void ResumeLineMode();
  // Sends the not-found answer; what follows it is the caller's choice.
  void ReplyNotFound();
  // Starts sending ReplyStream from its position; without one, closes (delayed) instead.
  void ReplyWithStream();
  // Ends the connection, without an answer, when what it waits for has taken longer than
  // Timeouts allow: a client that stopped reading is aborted, one that sends too slowly (or
  // nothing) is closed. True when it ended it. A few comparisons, no system call until then.
  bool EndIfOverdue(platform::MessageLoop::Clock::time_point Now);

 protected:
  virtual void DoGetDocument(THttpGetFlag& Flags);
  virtual void DoHeadDocument(THttpGetFlag& Flags);
  virtual void DoPostDocument(THttpGetFlag& Flags);
  virtual void DoDocumentOpened(const platform::TFileStatus& File, bool& Refused);
  virtual void DoListingEntry(const std::string& Name, const platform::TFileStatus& File,
                              bool& Hidden);

  // Handler of the connection's own OnDataAvailable: request lines, header lines, posted data.
  void RequestDataAvailable(platform::TCustomLineSocket& Sender, std::uint16_t Error);
  void ParseRequestLine();
  void DispatchRequest();
  void AnswerGet();
  void AnswerHead();
  void AnswerPost();
  // The end of a streamed answer: the next request on a kept connection, or the close.
  void AnswerDone();
  // Sends the document's header lines, then the file itself when WithBody. A document that is
  // not there is answered by its folder where folders are listed, else as not found.
  void SendDocumentFile(bool WithBody);
  // Handler of OnDataSent while answering: sends the next piece, or ends the answer.
  void AnswerDataSent(platform::TCustomLineSocket& Sender, std::uint16_t Error);

  void HandleMessage(const platform::Message& msg) override;

 private:
  void TakeHeadLine(std::string Line);
  void ReceiveHeaderLine(std::size_t Received);
  void StartRequest();
  void ForgetRequest();
  void TakeHeldRequest();
  void FreeHeaderLines();
  void RecogniseHeader();
  void ActOnDocumentFlag(THttpGetFlag Flags, bool WithBody);
  // The presence test's open, then the document-opened event: the file to send, or null.
  std::unique_ptr<platform::TFileStream> OpenDocumentToSend(platform::TFileStatus& Status);
  // SendDocumentFile for a document that is already open.
  void SendOpenedDocument(std::unique_ptr<platform::TFileStream> File,
                          const platform::TFileStatus& Status, bool WithBody);
  void ReplyNotFoundAndClose();
  // The not-found answer to GET and HEAD: a kept connection goes on after it.
  void ReplyNotFoundThenEnd();
  void ReplyRangeNotSatisfiable(std::int64_t Size);
  // A complete answer built with AnswerHead: a kept connection goes on after it, another closes.
  void EndWithPrepared(std::string Answer);
  // For a document that is not there, while folders are listed: the folder's listing, or the
  // redirect to its path with "/" added. False when it is neither, and nothing has been sent.
  // Defined in FolderAnswers.cpp.
  bool ReplyWithFolder(bool WithBody);
  // Sends a complete answer built with AnswerHead as a stream, so that it ends as one.
  void ReplyWithPrepared(std::string Answer);
  std::string NotFoundAnswer();
  void InstallAnswerDataSent();

  // What the connection waits for, which decides its time-out and what arriving bytes are.
  enum class Waiting : std::uint8_t {
    kRequest,  // a request, since the accept or the last answer's end; a head once bytes came
    kHead,     // the rest of a request head, since its first byte came
    kBody,     // the rest of accepted posted data, since the head ended
    // The application's answer, then the client taking it: only a stalled send. Lines that
    // arrive are the next request, held while the connection is kept, dropped otherwise.
    kAnswer,
  };
  using Clock = platform::MessageLoop::Clock;
  void Await(Waiting What, Clock::time_point Since);
  bool Overdue(Clock::time_point Now) const;

  // The connection's working state.
  std::string ReceivedLine;  // the line just received, its line end removed
  TRequestState request_state_ = rsRequestLine;
  // Bytes of ReplyStream still to send; negative: up to the stream's end. An answer that
  // announced its length sets it, so that a file growing meanwhile adds nothing.
  std::int64_t ReplyRemaining = -1;
  std::unique_ptr<char[]> PieceBuffer;  // one piece of a streamed answer
  TDateTime DocumentDate = 0;           // UTC last-write time; 0: none
  std::string DocumentContentType;
  bool PostedDataAccepted = false;

  Waiting waiting_ = Waiting::kRequest;
  Clock::time_point waiting_since_;
  Clock::time_point body_arrival_;  // the last arrival of accepted posted data
  std::size_t head_bytes_ = 0;      // the current request's head so far, as kMaxHeadBytes counts it
  std::uint64_t drops_seen_ = 0;    // the socket's DropCount at the last line received
  int requests_ = 0;                // requests on this connection, the current one included
  bool keeps_ = false;              // see KeepsConnection()
  bool head_with_decision_ = false;  // the current answer's head came from AnswerHead
};

}  // namespace engine
