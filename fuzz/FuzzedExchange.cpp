/*
 * Drives the client end of a socket pair against a connection on the message loop. The constructor
 * hands the other end to the connection. SendAll pushes bytes without blocking, and RunUntilIdle
 * alternates between collecting what the connection wrote into received_ and processing loop
 * messages, until the loop's descriptor has nothing pending. Failed checks abort the process,
 * which the fuzzer records as a crash. After CloseAndCheckEnded sets client_ to -1, RunUntilIdle
 * reads nothing more and the destructor closes nothing.
 */
#include "FuzzedExchange.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "AnswerCheck.h"

namespace fuzzing {

namespace {

constexpr int kMaxRounds = 10000;  // loop rounds per step: far more than any request needs

}  // namespace

bool ReadFuzzedInput(const std::uint8_t* data, std::size_t size, FuzzedInput& input) {
  if (size == 0) return false;
  // The control byte is the last one, and size shrinks past it. For example, 26 is 16 + 8 + 2: the
  // flag, shut_down_first and two cuts.
  const std::uint8_t control = data[--size];
  input.shut_down_first = (control & 8u) != 0;
  input.flag = (control & 16u) != 0;
  const std::size_t cuts = std::min<std::size_t>(control & 7u, size);
  input.pieces.clear();
  // Pieces come from the end backwards, one byte each: 0 gives 1 and 255 gives 256. The cut count
  // is capped by the bytes left.
  for (std::size_t i = 0; i < cuts; ++i) input.pieces.push_back(std::size_t{data[--size]} + 1);
  input.bytes = std::string_view(reinterpret_cast<const char*>(data), size);
  return true;
}

FuzzedExchange::FuzzedExchange(platform::MessageLoop& loop, platform::TCustomLineSocket& connection)
    : loop_(loop), connection_(connection) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  client_ = pair[0];
  connection_.TakeOver(pair[1]);
}

FuzzedExchange::~FuzzedExchange() {
  if (client_ >= 0) close(client_);
}

void FuzzedExchange::Send(std::string_view bytes, const FuzzedInput& input) {
  for (const std::size_t piece : input.pieces) {
    // A piece longer than the bytes left sends all of them, and later pieces send nothing.
    const std::size_t n = std::min(piece, bytes.size());
    SendAll(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  SendAll(bytes);
  if (input.shut_down_first) {
    shutdown(client_, SHUT_WR);
    RunUntilIdle();
  }
}

void FuzzedExchange::CheckAnswers(const std::vector<bool>& heads) const {
  const std::string verdict = fuzzing::CheckAnswers(received_, heads);
  if (verdict.empty()) return;
  std::fprintf(stderr, "malformed answer (%s):\n%s\n", verdict.c_str(),
               Printable(received_).c_str());
  std::abort();
}

void FuzzedExchange::CloseAndCheckEnded() {
  close(client_);
  client_ = -1;
  RunUntilIdle();
  if (connection_.State() == platform::wsClosed) return;
  std::fprintf(stderr, "the connection outlived its client\n");
  std::abort();
}

// Sends all bytes, driving the loop whenever the socket is full.
void FuzzedExchange::SendAll(std::string_view bytes) {
  for (int round = 0; !bytes.empty() && round < kMaxRounds; ++round) {
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; MSG_DONTWAIT returns EAGAIN instead
    // of blocking.
    const ssize_t n = send(client_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;  // the connection closed
    RunUntilIdle();
  }
  RunUntilIdle();
}

// Drives the loop until nothing is ready, reading whatever the connection sends meanwhile.
void FuzzedExchange::RunUntilIdle() {
  char buffer[65536];
  for (int round = 0; round < kMaxRounds; ++round) {
    ssize_t n;
    // Reads until recv returns 0 or -1, meaning nothing more is buffered or the peer has closed.
    while (client_ >= 0 && (n = recv(client_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    pollfd ready{loop_.Fd(), POLLIN, 0};
    // A zero timeout only looks: no pending message on the loop's descriptor counts as idle.
    if (poll(&ready, 1, 0) <= 0) return;
    loop_.ProcessMessages();
  }
  std::fprintf(stderr, "the loop never became idle\n");
  std::abort();
}

}  // namespace fuzzing
