// An event-driven, non-blocking TCP connection with a line mode and a send queue.
//
// Every event is raised from the message loop, one at a time, never from inside the call that
// caused it. An exception that escapes a handler is caught here: raised while bytes that just
// came from the network are processed, it only ends that processing; raised while any other
// message is handled, it aborts the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ByteQueue.h"
#include "platform/MessageLoop.h"
#include "platform/SocketTypes.h"

namespace platform {

class TCustomLineSocket : public MessageTarget, private IoHandler, private StagedWriter {
 public:
  using TDataAvailable = std::function<void(TCustomLineSocket& Sender, std::uint16_t Error)>;
  using TDataSent = std::function<void(TCustomLineSocket& Sender, std::uint16_t Error)>;
  using TSessionClosed = std::function<void(TCustomLineSocket& Sender, std::uint16_t Error)>;
  using TChangeState =
      std::function<void(TCustomLineSocket& Sender, TSocketState OldState, TSocketState NewState)>;

  static constexpr int kDefaultLineLimit = 65536;
  static constexpr int kDefaultBufSize = 1460;
  // Sent bytes gather in a staging area of this size at most before they are written.
  static constexpr std::size_t kStageSize = 65536;

  explicit TCustomLineSocket(MessageLoop& loop);
  // Closes the descriptor without raising any event.
  ~TCustomLineSocket() override;

  // Line mode: with it on, OnDataAvailable is raised once per complete line (ended by LineEnd)
  // and ReceiveStr returns exactly that line, LineEnd included. Switching it while bytes are
  // buffered delivers them again, in the new mode, from a posted notice that comes ahead of
  // newer network data.
  bool LineMode() const { return line_mode_; }
  void SetLineMode(bool on);
  bool LineEdit = false;  // no editing or echo is done either way; kept for the property
  std::string LineEnd = "\r\n";
  // A line longer than this is cut: when no complete line is buffered and more bytes than
  // this are, they are dropped, and the rest of that line later arrives as a line of its own.
  // The bytes dropped are always the first LineLimit + 1 of the unfinished line, however the
  // network split them.
  int LineLimit = kDefaultLineLimit;
  // How many times the drop rule has dropped bytes: a line received after this changed is the
  // rest of a cut line.
  std::uint64_t DropCount() const { return drop_count_; }

  // Applied when a descriptor is attached. wsLingerOn with a time-out: closing keeps the
  // descriptor (never blocking) until its data has left or the time-out has passed; with none,
  // the kernel's abortive close. wsLingerOff: the kernel's option is turned off.
  TSocketLingerOnOff LingerOnOff = wsLingerNoSet;
  int LingerTimeout = 0;  // seconds

  std::string Banner;
  TSocketState State() const { return state_; }
  // The peer's IPv4 address as dotted decimal text, kept when the socket was attached.
  const std::string& PeerAddr() const { return peer_addr_; }
  // The piece size of the send queue.
  int BufSize() const { return kDefaultBufSize; }
  // The attached socket, kNoSocket when none.
  SocketHandle HSocket() const { return socket_; }

  TDataAvailable OnDataAvailable;
  TDataSent OnDataSent;
  TSessionClosed OnSessionClosed;
  TChangeState OnChangeState;

  // Takes over a connected, accepted socket: non-blocking, linger settings applied,
  // watched for reading; state wsConnected.
  void TakeOver(SocketHandle socket);

  // Receiving. With line mode off OnDataAvailable is raised when bytes arrive and again while
  // unread bytes are pending; an owner that takes nothing in its handler is not asked again
  // until it receives. When the peer closes, what is buffered is offered first (in line mode
  // an unfinished line as a last line without LineEnd), then what is still queued for sending
  // goes out, then the session closes.
  //
  // In line mode ReceiveStr returns the pending line (or "" when none); otherwise every byte
  // pending, buffered ones first. Receive copies up to len pending bytes (in line mode, of the
  // pending line) and returns how many; 0 when none, -1 when the socket is not connected.
  std::string ReceiveStr();
  int Receive(void* buffer, int len);
  // Bytes taken from the network that the owner has not received yet, and when the oldest of
  // them arrived (a clock read per read into an empty buffer; meaningless while there are none).
  std::size_t UnreadByteCount() const { return in_.Size(); }
  MessageLoop::Clock::time_point UnreadSince() const { return unread_since_; }

  // Sending. Send takes the bytes and never blocks. While the kernel takes what it is given,
  // sent bytes count as handed to the network once they are in the socket's staging area:
  // the loop writes that area to the kernel in one call when it fills (kStageSize), before it
  // looks at its descriptors or waits, and at the end of ProcessMessages(). What the kernel
  // does not take waits, in the same queue, until the socket becomes writable. A send of zero
  // bytes stages nothing. OnDataSent follows, from a later message, once nothing waits for
  // the socket. Returns the number of bytes taken, or -1 (nothing sent) when not connected,
  // after sending was shut down, or when the connection turns out broken (the session then
  // closes from a later message).
  int Send(const void* data, int len);
  int SendStr(std::string_view text) { return Send(text.data(), static_cast<int>(text.size())); }
  // Appends to what is to be sent without handing it over: it goes with the next Send,
  // ShutDown or close.
  void PutDataInSendBuffer(const void* data, int len);
  void PutStringInSendBuffer(std::string_view text) {
    PutDataInSendBuffer(text.data(), static_cast<int>(text.size()));
  }
  // Bytes given but not yet handed to the network: those the kernel did not take, which wait
  // for the socket to become writable, and those put in the send buffer with no Send since.
  // Staged bytes count as handed to the network and are not counted.
  std::size_t BufferedByteCount() const { return WaitsForRoom() ? out_.Size() : put_only_; }
  // True while bytes wait because the kernel did not take them all (a peer that reads slowly,
  // or not at all); SendProgressTime() is then when the kernel last took any of them, or when
  // they began to wait. A clock read per write that leaves bytes waiting, none otherwise.
  bool WaitsForRoom() const { return queue_ == Queue::kWaitingForRoom; }
  MessageLoop::Clock::time_point SendProgressTime() const { return send_progress_; }

  // Shuts down the sending direction (how: 1 = kShutSend); what is staged or queued is written
  // first.
  void ShutDown(int how);
  // Writes what is staged (as much as the kernel takes at once), shuts down sending, closes,
  // discards the rest and raises OnSessionClosed once. Closing reads and discards the bytes
  // that have already arrived, so that the kernel does not answer the peer with a reset that
  // would destroy data still on its way.
  void Close();
  // Close, after the current event and the messages already queued.
  void CloseDelayed();
  // Discards what is staged and queued, turns lingering off and closes without shutting down
  // sending.
  void Abort();

 protected:
  // The window procedure. Derived classes handle their own messages (kFirstOwnMessage and
  // above) and pass the rest on to this one.
  void HandleMessage(const Message& msg) override;
  // Raisers of the events; a derived class may step in.
  virtual void DoDataAvailable(std::uint16_t error);
  virtual void DoDataSent(std::uint16_t error);
  virtual void DoSessionClosed(std::uint16_t error);
  virtual void DoChangeState(TSocketState old_state, TSocketState new_state);
  void ChangeState(TSocketState new_state);
  // TakeOver for a socket that is already non-blocking and not inherited, whose peer's address
  // text is known (from accepting it).
  void Attach(SocketHandle socket, std::string peer_addr);

 private:
  // The socket's life is a few small states, told at the top of the source file.
  // Where the bytes being delivered come from, which decides what an exception does.
  enum class Delivery : std::uint8_t { kNetwork, kAfterModeSwitch };
  // Whether the owner is offered what arrives.
  enum class Input : std::uint8_t {
    kFlowing,           // read from the network and delivered
    kOwnerTookNothing,  // neither until the owner receives
  };
  // Where the sending direction is in its life.
  enum class Sending : std::uint8_t {
    kOpen,     // Send takes bytes
    kClosing,  // ShutDown was asked for: it follows the bytes still held
    kShut,     // the sending direction has been shut down
    kBroken,   // a write failed; the session ends from a posted notice
  };
  // Where the bytes handed over by Send are.
  enum class Queue : std::uint8_t {
    kIdle,            // none staged since the loop last wrote; it has not been asked to
    kStaged,          // the loop has been asked to write what is staged (WriteStaged)
    kWaitingForRoom,  // the kernel left some: they wait for the socket to become writable
  };
  enum class DataSentNotice : std::uint8_t { kNone, kPosted };
  enum class Session : std::uint8_t {
    kClosed,           // no descriptor, or its closing events have been raised
    kOpen,             // attached
    kClosingWhenSent,  // the peer has ended: close once nothing is left to send
  };

  void DeliverMessage(const Message& msg) final;
  void HandleIo(std::uint32_t events) override;

  // Receiving side.
  std::size_t Unread() const { return in_.Size(); }
  std::size_t AvailableLineLength();
  bool HasDeliverable();
  void ReadFromNetwork();
  void Deliver(Delivery origin);
  bool RaiseDataAvailable(Delivery origin);
  void DropOverlongLine();
  void Consume(std::size_t count);
  std::size_t ReceiveFromKernel(char* buffer, std::size_t len);
  void PostRedeliver(Delivery origin);
  void HandleRedeliver();
  void ResumeInput();
  void EndOfInput();

  // Sending side.
  bool Stage(const char* bytes, std::size_t len);
  void BreakSending(int error);
  bool WriteHeld(std::size_t count, int& error);
  std::size_t StagedSize() const { return WaitsForRoom() ? 0 : out_.Size() - put_only_; }
  std::ptrdiff_t WriteToKernel(const char* data, std::size_t len, int& error);
  void WriteStaged() override;
  void ForgetStagedWrite();
  void ShutDownNow();
  void PostDataSent();
  void HandleDataSent();

  std::uint32_t WantedEvents() const;
  void UpdateWatch();
  void CloseSession(bool graceful, std::uint16_t error);
  void ReleaseDescriptor(bool graceful);
  void ResetConnectionState();
  void AbortAfterException();

  SocketHandle socket_ = kNoSocket;
  TSocketState state_ = wsClosed;
  std::string peer_addr_;
  bool line_mode_ = false;
  bool LingersItself() const { return LingerOnOff == wsLingerOn && LingerTimeout > 0; }
  int linger_seconds_ = 0;  // > 0: closing lingers this long through the loop's closer
  std::uint32_t watched_events_ = 0;
  Session session_ = Session::kClosed;

  ByteQueue in_;                      // bytes taken from the network, not yet received by the owner
  std::size_t line_scan_ = 0;         // no LineEnd starts in the first line_scan_ bytes of in_
  std::string line_scan_end_;         // the LineEnd that line_scan_ was found for
  std::uint64_t received_count_ = 0;  // bytes the owner has taken, to see whether it took any
  std::uint64_t drop_count_ = 0;
  Input input_ = Input::kFlowing;
  // The peer's end of the stream, once it has come: 0, or the error that ended the connection.
  std::optional<std::uint16_t> peer_end_;
  // Set while a redelivery notice is posted: where the bytes it delivers again count as from.
  std::optional<Delivery> redelivery_;
  // When in_ last went from empty to not empty.
  MessageLoop::Clock::time_point unread_since_{};

  Sending sending_ = Sending::kOpen;
  TShutdownHow shutdown_how_ = kShutSend;
  // Bytes to send: staged unless the queue waits for room, otherwise the rest of a write that
  // the kernel did not take.
  ByteQueue out_{kStageSize};
  Queue queue_ = Queue::kIdle;
  DataSentNotice data_sent_ = DataSentNotice::kNone;
  MessageLoop::Clock::time_point send_progress_{};  // see SendProgressTime()
  std::size_t put_only_ = 0;  // bytes at the back of out_ put there with no Send since
};

}  // namespace platform
