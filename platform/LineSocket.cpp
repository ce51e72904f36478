#include "platform/LineSocket.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <exception>
#include <span>
#include <utility>

#include "platform/LingeringCloser.h"
#include "platform/SocketCalls.h"

// The socket's life, in the small states declared beside the class.
//
// Session: kClosed -> (Attach) kOpen -> (CloseSession) kClosed, which raises wsClosed and
// OnSessionClosed once. Once the peer has ended and everything received has been offered, an
// open session closes, unless a data-sent event is still owed (bytes wait for room, or its
// notice is posted): it is then kClosingWhenSent and closes right after that event.
//
// Receiving: Input kFlowing -> (the owner took nothing of what was offered) kOwnerTookNothing
// -> (it receives, or switches line mode) kFlowing. peer_end_ is set once, by a read that finds
// the end of the stream or an error, or by a hang-up while the owner takes nothing; nothing is
// read after it. redelivery_ is set from posting a notice that offers buffered bytes again
// (after an exception, a piece taken with line mode off, a resumption, a mode switch) until it
// is handled; network bytes wait behind it.
//
// Sending: Sending kOpen -> (ShutDown, bytes held) kClosing -> (the last one written) kShut,
// or kOpen -> (ShutDown, nothing held) kShut; a failed write makes it kBroken from any of them.
// Queue kIdle -> (Send stages bytes) kStaged -> (the loop writes them) kIdle; any write that
// the kernel does not take whole -> kWaitingForRoom -> (writable, the rest written) kIdle.
// DataSentNotice is kPosted from a Send that staged bytes, or from the end of waiting, until
// the notice is handled; the event is raised then unless bytes wait again.
//
// The loop watches for reading while input flows and the peer may still send, and for
// writability while the queue waits for room: WantedEvents(), from these states alone.

namespace platform {

TCustomLineSocket::TCustomLineSocket(MessageLoop& loop) : MessageTarget(loop) {}

TCustomLineSocket::~TCustomLineSocket() {
  if (socket_ != kNoSocket) ReleaseDescriptor(true);
}

void TCustomLineSocket::TakeOver(SocketHandle socket) {
  PrepareConnected(socket);
  // A socket that lingers by itself needs the system's option off, so that closing never
  // blocks; an accepted socket has it off already.
  if (LingersItself()) SetLinger(socket, false, 0);
  Attach(socket, PeerAddressText(socket));
}

void TCustomLineSocket::Attach(SocketHandle socket, std::string peer_addr) {
  if (socket_ != kNoSocket) ReleaseDescriptor(false);
  ResetConnectionState();
  // Lingering with a time-out is done by the loop's closer, which never blocks the thread, so
  // the system's option is left off; without a time-out it is the system's abortive close.
  linger_seconds_ = LingersItself() ? LingerTimeout : 0;
  if (!LingersItself() && LingerOnOff != wsLingerNoSet) {
    SetLinger(socket, LingerOnOff == wsLingerOn, 0);
  }
  SetNoDelay(socket);
  peer_addr_ = std::move(peer_addr);
  const std::uint32_t events = WantedEvents();
  Loop().Watch(socket, events, *this);
  // Owned from here on; until then a failure leaves the socket to the caller.
  socket_ = socket;
  watched_events_ = events;
  session_ = Session::kOpen;
  ChangeState(wsConnected);
}

void TCustomLineSocket::SetLineMode(bool on) {
  if (on == line_mode_) return;
  line_mode_ = on;
  if (socket_ == kNoSocket) return;
  if (Unread() > 0) PostRedeliver(Delivery::kAfterModeSwitch);
  if (input_ == Input::kOwnerTookNothing) {
    input_ = Input::kFlowing;
    UpdateWatch();
  }
}

// ---- Receiving ----

// Length of the line the owner may take now, LineEnd included: a complete line, or after the
// peer has closed whatever is left. 0 when there is none.
std::size_t TCustomLineSocket::AvailableLineLength() {
  const std::string_view unread = in_.View();
  if (unread.empty()) return 0;
  if (!LineEnd.empty()) {
    if (line_scan_end_ != LineEnd) {
      line_scan_end_ = LineEnd;
      line_scan_ = 0;
    }
    const std::size_t found = unread.find(LineEnd, line_scan_);
    if (found != std::string_view::npos) return found + LineEnd.size();
    // A later search starts where a LineEnd may still begin: a slow sender of a long line
    // costs each new byte once, not the whole line again.
    line_scan_ = unread.size() - std::min(unread.size(), LineEnd.size() - 1);
  }
  return peer_end_ ? unread.size() : 0;
}

bool TCustomLineSocket::HasDeliverable() {
  return line_mode_ ? AvailableLineLength() > 0 : Unread() > 0;
}

// Marks count bytes at the front of the receive buffer as gone.
void TCustomLineSocket::Consume(std::size_t count) {
  in_.Take(count);
  received_count_ += count;
  line_scan_ = line_scan_ > count ? line_scan_ - count : 0;
}

// Takes one read's worth of bytes from the network into the receive buffer. The read goes to
// the loop's shared buffer, and only the bytes that came are kept.
void TCustomLineSocket::ReadFromNetwork() {
  const std::span<char> scratch = Loop().ReadBuffer();
  std::size_t room = scratch.size();
  if (line_mode_ && LineLimit > 0) {
    // Never more than one byte past the limit of the unfinished line, so that which bytes
    // the drop rule takes does not depend on how the network split them.
    const std::size_t limit = static_cast<std::size_t>(LineLimit) + 1;
    room = std::min(room, Unread() < limit ? limit - Unread() : 1);
  }
  int error;
  const std::ptrdiff_t n = ReceiveSome(socket_, scratch.data(), room, error);
  if (n > 0) {
    if (in_.Empty()) unread_since_ = MessageLoop::Clock::now();
    in_.Append(scratch.data(), static_cast<std::size_t>(n));
  }
  if (n == 0 || error != 0) peer_end_ = static_cast<std::uint16_t>(error);
}

// Raises OnDataAvailable for what the receive buffer holds: once per line in line mode, once
// per round otherwise (a posted notice brings the next round while bytes remain).
void TCustomLineSocket::Deliver(Delivery origin) {
  while (socket_ != kNoSocket && !redelivery_ && input_ == Input::kFlowing && HasDeliverable()) {
    const std::uint64_t taken_before = received_count_;
    const bool line_mode_before = line_mode_;
    const bool completed = RaiseDataAvailable(origin);
    if (socket_ == kNoSocket || line_mode_ != line_mode_before)
      continue;  // a switch posts its own notice
    if (received_count_ == taken_before) {
      // The owner took nothing: wait until it receives, instead of offering the same bytes
      // again and again.
      input_ = Input::kOwnerTookNothing;
      UpdateWatch();
      break;
    }
    if (!completed || (!line_mode_ && Unread() > 0)) {
      // What is left comes in a later round: after an exception, or while the owner takes
      // bytes piece by piece with line mode off.
      if (HasDeliverable()) PostRedeliver(Delivery::kNetwork);
      break;
    }
  }
  if (socket_ == kNoSocket || redelivery_) return;
  if (line_mode_ && !peer_end_) DropOverlongLine();
  if (peer_end_ && (input_ == Input::kOwnerTookNothing || !HasDeliverable())) EndOfInput();
}

// Raises the event; returns false when an exception ended the processing of network bytes.
// After a line-mode switch the exception goes on to the window procedure, which aborts.
bool TCustomLineSocket::RaiseDataAvailable(Delivery origin) {
  if (origin == Delivery::kAfterModeSwitch) {
    DoDataAvailable(0);
    return true;
  }
  try {
    DoDataAvailable(0);
    return true;
  } catch (...) {
    return false;
  }
}

// The drop rule: with no complete line buffered, more than LineLimit bytes are thrown away.
void TCustomLineSocket::DropOverlongLine() {
  if (LineLimit <= 0 || Unread() <= static_cast<std::size_t>(LineLimit)) return;
  if (AvailableLineLength() > 0) return;
  ++drop_count_;
  in_.Clear();
  line_scan_ = 0;
}

// One notice at a time; bytes it offers count as from a mode switch if any of the reasons for
// it was one.
void TCustomLineSocket::PostRedeliver(Delivery origin) {
  if (redelivery_) {
    if (origin == Delivery::kAfterModeSwitch) redelivery_ = origin;
    return;
  }
  redelivery_ = origin;
  Post(WM_SOCKET_REDELIVER);
}

void TCustomLineSocket::HandleRedeliver() {
  if (!redelivery_) return;
  const Delivery origin = *std::exchange(redelivery_, std::nullopt);
  if (socket_ != kNoSocket) Deliver(origin);
}

// Called when the owner receives: delivery that stopped because it took nothing goes on.
void TCustomLineSocket::ResumeInput() {
  if (input_ != Input::kOwnerTookNothing || socket_ == kNoSocket) return;
  input_ = Input::kFlowing;
  UpdateWatch();
  if (HasDeliverable()) PostRedeliver(Delivery::kNetwork);
}

// The peer has closed (or the connection failed) and everything received has been offered.
void TCustomLineSocket::EndOfInput() {
  // What the owner is still sending goes out first (a peer that only shut down its sending
  // side still reads the answer); then the session ends.
  assert(peer_end_ && session_ != Session::kClosed);
  if (*peer_end_ == 0 && (WaitsForRoom() || data_sent_ == DataSentNotice::kPosted)) {
    session_ = Session::kClosingWhenSent;
    return;
  }
  CloseSession(true, *peer_end_);
}

std::string TCustomLineSocket::ReceiveStr() {
  if (socket_ == kNoSocket) return {};
  std::string text;
  if (line_mode_) {
    const std::size_t len = AvailableLineLength();
    text.assign(in_.View().substr(0, len));
    Consume(len);
  } else {
    text.assign(in_.View());
    Consume(text.size());
    if (!peer_end_) {
      const std::span<char> scratch = Loop().ReadBuffer();
      text.append(scratch.data(), ReceiveFromKernel(scratch.data(), scratch.size()));
    }
  }
  ResumeInput();
  return text;
}

int TCustomLineSocket::Receive(void* buffer, int len) {
  if (socket_ == kNoSocket) return -1;
  if (!buffer || len <= 0) return 0;
  const std::size_t wanted = static_cast<std::size_t>(len);
  const std::size_t available = line_mode_ ? AvailableLineLength() : Unread();
  std::size_t count = std::min(wanted, available);
  if (count > 0) std::memcpy(buffer, in_.Data(), count);
  Consume(count);
  if (!line_mode_ && count < wanted && !peer_end_) {
    count += ReceiveFromKernel(static_cast<char*>(buffer) + count, wanted - count);
  }
  ResumeInput();
  return static_cast<int>(count);
}

// Reads what the kernel holds straight into the owner's buffer (line mode off, nothing left
// in the receive buffer). The end of the connection found here is handled from a notice.
std::size_t TCustomLineSocket::ReceiveFromKernel(char* buffer, std::size_t len) {
  int error;
  const std::ptrdiff_t n = ReceiveSome(socket_, buffer, len, error);
  if (n > 0) {
    received_count_ += static_cast<std::size_t>(n);
    return static_cast<std::size_t>(n);
  }
  if (n == 0 || error != 0) {
    peer_end_ = static_cast<std::uint16_t>(error);
    UpdateWatch();
    PostRedeliver(Delivery::kNetwork);
  }
  return 0;
}

// ---- Sending ----

int TCustomLineSocket::Send(const void* data, int len) {
  if (socket_ == kNoSocket || state_ != wsConnected || sending_ != Sending::kOpen || len < 0 ||
      (len > 0 && !data)) {
    return -1;
  }
  put_only_ = 0;
  return Stage(static_cast<const char*>(data), static_cast<std::size_t>(len)) ? len : -1;
}

// Adds bytes behind those held. Unless earlier bytes wait for the socket, they are staged:
// handed to the network as far as the owner can tell, so the data-sent notice is posted now.
// A full staging area is written first. Returns false when the connection is broken.
bool TCustomLineSocket::Stage(const char* bytes, std::size_t len) {
  int error;
  if (!WaitsForRoom() && !out_.Empty() && out_.Size() + len > kStageSize &&
      !WriteHeld(out_.Size(), error)) {
    BreakSending(error);
    return false;
  }
  out_.Append(bytes, len);
  if (WaitsForRoom()) return true;  // the notice follows the bytes that wait
  if (out_.Size() >= kStageSize && !WriteHeld(out_.Size(), error)) {
    BreakSending(error);
    return false;
  }
  if (!WaitsForRoom()) {
    if (!out_.Empty() && queue_ == Queue::kIdle) {
      queue_ = Queue::kStaged;
      Loop().AskToWrite(*this);
    }
    PostDataSent();
  }
  return true;
}

// The connection turned out broken while sending (error tells why): nothing more is sent, and
// the session ends from a later message.
void TCustomLineSocket::BreakSending(int error) {
  ForgetStagedWrite();
  out_.Clear();
  put_only_ = 0;
  queue_ = Queue::kIdle;
  sending_ = Sending::kBroken;
  UpdateWatch();
  Post(WM_SOCKET_CLOSE_DELAYED, static_cast<std::uintptr_t>(error));
}

void TCustomLineSocket::PutDataInSendBuffer(const void* data, int len) {
  if (!data || len <= 0) return;
  out_.Append(static_cast<const char*>(data), static_cast<std::size_t>(len));
  put_only_ += static_cast<std::size_t>(len);
}

// Writes as much of the first count bytes held as the kernel takes; what it leaves of them
// waits for the socket to become writable, and everything held goes out from there. A pending
// shutdown follows the last byte. Returns false when the connection is broken (error tells why).
bool TCustomLineSocket::WriteHeld(std::size_t count, int& error) {
  const std::ptrdiff_t n = WriteToKernel(out_.Data(), count, error);
  if (n < 0) return false;
  out_.Take(static_cast<std::size_t>(n));
  put_only_ = std::min(put_only_, out_.Size());
  const bool waited = WaitsForRoom();
  if (static_cast<std::size_t>(n) < count) {
    // From here on the bytes wait for writability, not for the loop's write.
    ForgetStagedWrite();
    queue_ = Queue::kWaitingForRoom;
    // The kernel took some of what waits, or bytes begin to wait: the reader made progress.
    if (n > 0 || !waited) send_progress_ = MessageLoop::Clock::now();
  } else if (waited) {
    queue_ = Queue::kIdle;
  }
  assert(!WaitsForRoom() || !out_.Empty());
  UpdateWatch();
  if (out_.Empty() && sending_ == Sending::kClosing) ShutDownNow();
  return true;
}

// Hands bytes to the kernel until it takes no more; returns how many, or -1 when the
// connection is broken (error tells why).
std::ptrdiff_t TCustomLineSocket::WriteToKernel(const char* data, std::size_t len, int& error) {
  std::size_t done = 0;
  error = 0;
  while (done < len) {
    const std::ptrdiff_t n = SendSome(socket_, data + done, len - done, error);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<std::ptrdiff_t>(done);
}

// Called by the loop: what is staged goes to the kernel. A failure here (the watch cannot be
// changed) aborts this connection only, as it would inside any of its events.
void TCustomLineSocket::WriteStaged() {
  // The loop has dropped its ask; only a staged queue is asked for.
  assert(queue_ == Queue::kStaged);
  queue_ = Queue::kIdle;
  if (socket_ == kNoSocket || StagedSize() == 0) return;
  try {
    int error;
    if (!WriteHeld(StagedSize(), error)) BreakSending(error);
  } catch (...) {
    AbortAfterException();
  }
}

void TCustomLineSocket::ForgetStagedWrite() {
  if (queue_ != Queue::kStaged) return;
  queue_ = Queue::kIdle;
  Loop().ForgetWriter(*this);
}

void TCustomLineSocket::PostDataSent() {
  if (data_sent_ == DataSentNotice::kPosted) return;
  data_sent_ = DataSentNotice::kPosted;
  Post(WM_SOCKET_DATA_SENT);
}

void TCustomLineSocket::HandleDataSent() {
  if (data_sent_ != DataSentNotice::kPosted) return;
  data_sent_ = DataSentNotice::kNone;
  // Bytes that wait for the socket raise the event again when they are out.
  if (socket_ == kNoSocket || WaitsForRoom()) return;
  DoDataSent(0);
  if (socket_ != kNoSocket && session_ == Session::kClosingWhenSent && !WaitsForRoom() &&
      data_sent_ == DataSentNotice::kNone) {
    CloseSession(true, 0);
  }
}

// ---- Ending ----

void TCustomLineSocket::ShutDown(int how) {
  if (socket_ == kNoSocket) return;
  if (how == kShutReceive) {
    ShutdownSocket(socket_, kShutReceive);
    return;
  }
  shutdown_how_ = how == kShutBoth ? kShutBoth : kShutSend;
  if (out_.Empty()) {
    ShutDownNow();
    return;
  }
  // The shutdown follows the bytes held, which may so far only have been staged.
  sending_ = Sending::kClosing;
  int error;
  if (!WaitsForRoom() && !WriteHeld(out_.Size(), error)) BreakSending(error);
}

void TCustomLineSocket::ShutDownNow() {
  ShutdownSocket(socket_, shutdown_how_);
  sending_ = Sending::kShut;
}

void TCustomLineSocket::Close() {
  if (socket_ != kNoSocket) CloseSession(true, 0);
}

void TCustomLineSocket::CloseDelayed() {
  Post(WM_SOCKET_CLOSE_DELAYED);
}

void TCustomLineSocket::Abort() {
  if (socket_ != kNoSocket)
    CloseSession(false, static_cast<std::uint16_t>(kErrorConnectionAborted));
}

// Closes the descriptor, then raises OnChangeState (wsClosed) and OnSessionClosed, once per
// session, even when the first handler throws.
void TCustomLineSocket::CloseSession(bool graceful, std::uint16_t error) {
  if (socket_ != kNoSocket) ReleaseDescriptor(graceful);
  if (session_ == Session::kClosed) return;
  session_ = Session::kClosed;
  std::exception_ptr failure;
  try {
    ChangeState(wsClosed);
  } catch (...) {
    failure = std::current_exception();
  }
  DoSessionClosed(error);
  if (failure) std::rethrow_exception(failure);
}

// Gives up the descriptor without any event. Graceful: sending is shut down first and a
// linger time-out is honoured by the loop's closer; otherwise lingering is turned off.
void TCustomLineSocket::ReleaseDescriptor(bool graceful) {
  ForgetStagedWrite();
  // Staged bytes were handed to the network: one try, never waiting for the kernel.
  int error;
  if (graceful && StagedSize() > 0) {
    WriteToKernel(out_.Data(), StagedSize(), error);
  }
  const SocketHandle fd = std::exchange(socket_, kNoSocket);
  const bool write_shut_down = sending_ == Sending::kShut;
  // After the peer's end of stream nothing more can arrive: there is nothing to discard, and
  // closing cannot make the system answer with a reset; it sends what is left by itself.
  const bool input_ended = peer_end_ == 0;
  const std::uint32_t watched = watched_events_;
  ResetConnectionState();
  if (graceful) {
    if (!write_shut_down) ShutdownSocket(fd, kShutSend);
    if (!input_ended && linger_seconds_ > 0 && !SentDataSettled(fd)) {
      Loop().Closer().Hold(fd, watched, std::chrono::seconds(linger_seconds_));
      return;
    }
  } else {
    SetLingerOffForClose(fd);
  }
  if (!input_ended) DiscardArrivedBytes(fd);
  Loop().ForgetClosing(fd);
  CloseSocket(fd);
}

// Everything of one connection but its session, which only opening and closing change.
void TCustomLineSocket::ResetConnectionState() {
  // The loop must not be left asking a socket that has no descriptor.
  assert(queue_ != Queue::kStaged);
  watched_events_ = 0;
  in_.Clear();
  line_scan_ = 0;
  input_ = Input::kFlowing;
  peer_end_.reset();
  redelivery_.reset();
  sending_ = Sending::kOpen;
  shutdown_how_ = kShutSend;
  out_.Clear();
  put_only_ = 0;
  queue_ = Queue::kIdle;
  data_sent_ = DataSentNotice::kNone;
}

// ---- Events and messages ----

// Reading while the peer may still send and the owner takes what comes; writability while
// bytes wait for room.
std::uint32_t TCustomLineSocket::WantedEvents() const {
  const std::uint32_t write = WaitsForRoom() ? kIoWrite : 0;
  if (peer_end_) return write;
  switch (input_) {
    case Input::kFlowing:
      return write | kIoRead;
    case Input::kOwnerTookNothing:
      return write;
  }
  return write;
}

void TCustomLineSocket::UpdateWatch() {
  if (socket_ == kNoSocket) return;
  assert(session_ != Session::kClosed);
  assert(sending_ != Sending::kBroken || !WaitsForRoom());
  const std::uint32_t events = WantedEvents();
  if (events == watched_events_) return;
  watched_events_ = events;
  Loop().ModifyWatch(socket_, events);
}

void TCustomLineSocket::HandleIo(std::uint32_t events) {
  try {
    if ((events & (kIoWrite | kIoError | kIoHangUp)) && WaitsForRoom()) {
      int error;
      if (!WriteHeld(out_.Size(), error)) {
        CloseSession(false, static_cast<std::uint16_t>(error));
        return;
      }
      if (!WaitsForRoom()) PostDataSent();
    }
    if (socket_ == kNoSocket || !(events & (kIoRead | kIoError | kIoHangUp))) return;
    const bool hung_up = events & (kIoError | kIoHangUp);
    if (peer_end_) {
      // Reading is over; a connection gone in both directions with nothing left to do ends.
      if (hung_up && !WaitsForRoom() && data_sent_ == DataSentNotice::kNone && !redelivery_) {
        CloseSession(true, *peer_end_ ? *peer_end_ : PendingError(socket_));
      }
      return;
    }
    if (input_ == Input::kOwnerTookNothing) {
      if (hung_up) {
        peer_end_ = static_cast<std::uint16_t>(PendingError(socket_));
        EndOfInput();
      }
      return;
    }
    // A pending notice delivers older bytes first; it is handled in this same round.
    if (redelivery_) return;
    ReadFromNetwork();
    Deliver(Delivery::kNetwork);
    // Reading is over once the peer has ended; a session that ended with it needs no change.
    if (peer_end_) UpdateWatch();
  } catch (...) {
    AbortAfterException();
  }
}

void TCustomLineSocket::DeliverMessage(const Message& msg) {
  try {
    HandleMessage(msg);
  } catch (...) {
    AbortAfterException();
  }
}

void TCustomLineSocket::AbortAfterException() {
  try {
    Abort();
  } catch (...) {
    // A handler of the closing events threw as well; the connection is closed all the same.
  }
}

void TCustomLineSocket::HandleMessage(const Message& msg) {
  switch (msg.Msg) {
    case WM_SOCKET_CLOSE_DELAYED:
      if (socket_ != kNoSocket) CloseSession(true, static_cast<std::uint16_t>(msg.WParam));
      break;
    case WM_SOCKET_REDELIVER:
      HandleRedeliver();
      break;
    case WM_SOCKET_DATA_SENT:
      HandleDataSent();
      break;
    default:
      break;
  }
}

void TCustomLineSocket::ChangeState(TSocketState new_state) {
  if (new_state == state_) return;
  const TSocketState old_state = std::exchange(state_, new_state);
  DoChangeState(old_state, new_state);
}

void TCustomLineSocket::DoDataAvailable(std::uint16_t error) {
  if (OnDataAvailable) OnDataAvailable(*this, error);
}

void TCustomLineSocket::DoDataSent(std::uint16_t error) {
  if (OnDataSent) OnDataSent(*this, error);
}

void TCustomLineSocket::DoSessionClosed(std::uint16_t error) {
  if (OnSessionClosed) OnSessionClosed(*this, error);
}

void TCustomLineSocket::DoChangeState(TSocketState old_state, TSocketState new_state) {
  if (OnChangeState) OnChangeState(*this, old_state, new_state);
}

}  // namespace platform
