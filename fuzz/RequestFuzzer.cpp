// Request reception: arbitrary bytes, cut into arbitrary pieces, reach a THttpConnection over a
// socket pair on the platform loop, with a small document folder. Whatever it answers must be
// one well-formed answer, and once the client has gone the connection must end.
//
// Input: the request bytes, then a trailer read from the end: its last byte holds the number
// of cuts (low three bits), how the client ends (bit 3: shut down its sending first) and the
// socket's line limit (bit 4: 64 bytes instead of 65536, so that lines too long for it fit in
// a fuzz input), the bytes before it the length of each piece but the last (1..256).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnswerCheck.h"
#include "ScratchFolder.h"
#include "engine/HttpConnection.h"
#include "platform/MemoryStream.h"
#include "platform/MessageLoop.h"

namespace {

constexpr int kMaxRounds = 10000;  // loop rounds per step: far more than any request needs

// A small document folder: a page, an empty file, a file of several pieces, a folder with a
// default document and a folder without one. Returns the folder's name with a trailing "/".
std::string FillDocumentFolder(const std::filesystem::path& root) {
  std::ofstream(root / "index.htm") << "<p>home</p>";
  std::ofstream(root / "empty.txt");
  std::ofstream(root / "a.txt") << std::string(1460 * 3 + 7, 'a');
  std::filesystem::create_directories(root / "sub");
  std::ofstream(root / "sub" / "index.htm") << "<p>sub</p>";
  std::filesystem::create_directories(root / "bare");
  return root.string() + "/";
}

// Drives the loop until nothing is ready, reading whatever the connection sends meanwhile.
void RunUntilIdle(platform::MessageLoop& loop, int client, std::string& received) {
  char buffer[65536];
  for (int round = 0; round < kMaxRounds; ++round) {
    ssize_t n;
    while (client >= 0 && (n = recv(client, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      received.append(buffer, static_cast<std::size_t>(n));
    }
    pollfd ready{loop.Fd(), POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return;
    loop.ProcessMessages();
  }
  std::fprintf(stderr, "the loop never became idle\n");
  std::abort();
}

// Sends all bytes, driving the loop whenever the socket is full.
void SendAll(platform::MessageLoop& loop, int client, std::string_view bytes,
             std::string& received) {
  for (int round = 0; !bytes.empty() && round < kMaxRounds; ++round) {
    const ssize_t n = send(client, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;  // the connection closed
    RunUntilIdle(loop, client, received);
  }
}

// The application side: GET and HEAD keep their defaults (noting whether the first request,
// the only one that can be answered, was a HEAD), GET "/stream" answers with a prepared stream,
// POST "/echo" takes ContentLength bytes of posted data and sends them back; other POSTs keep
// the default.
struct Application {
  bool head = false;
  bool dispatched = false;
  std::string posted;

  void Note(bool is_head) {
    if (!std::exchange(dispatched, true)) head = is_head;
  }

  void Attach(engine::THttpConnection& c) {
    c.OnGetDocument = [this](engine::THttpConnection& conn, engine::THttpGetFlag& flags) {
      Note(false);
      if (conn.Path == "/stream") {
        auto stream = std::make_unique<platform::TMemoryStream>();
        stream->Append(conn.Version + " 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        stream->Rewind();
        conn.ReplyStream = std::move(stream);
        flags = engine::hgSendStream;
      }
    };
    c.OnHeadDocument = [this](engine::THttpConnection&, engine::THttpGetFlag&) { Note(true); };
    c.OnPostDocument = [this](engine::THttpConnection& conn, engine::THttpGetFlag& flags) {
      Note(false);
      if (conn.Path != "/echo") return;
      flags = engine::hgAcceptData;
      conn.SetLineMode(false);
      posted.clear();
    };
    c.OnPostedData = [this](platform::TCustomLineSocket& sender, std::uint16_t) {
      auto& conn = static_cast<engine::THttpConnection&>(sender);
      char buffer[256];
      const std::int64_t wanted =
          static_cast<std::int64_t>(conn.ContentLength) - static_cast<std::int64_t>(posted.size());
      if (wanted <= 0) {
        conn.Receive(buffer, sizeof buffer);  // beyond the declared length: drained
        return;
      }
      const int n = conn.Receive(buffer, static_cast<int>(std::min<std::int64_t>(wanted, 256)));
      if (n <= 0) return;
      posted.append(buffer, static_cast<std::size_t>(n));
      if (posted.size() != static_cast<std::size_t>(conn.ContentLength)) return;
      auto stream = std::make_unique<platform::TMemoryStream>();
      stream->Append(conn.Version + " 200 OK\r\nContent-Length: " + std::to_string(posted.size()) +
                     "\r\n\r\n" + posted);
      stream->Rewind();
      conn.ReplyStream = std::move(stream);
      conn.ReplyWithStream();
    };
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::MessageLoop loop;
  static const fuzzing::ScratchFolder scratch;
  static const std::string folder = FillDocumentFolder(scratch.Path());
  if (size == 0) return 0;

  const std::uint8_t control = data[size - 1];
  std::size_t cuts = control & 7u;
  const bool shut_down_first = (control & 8u) != 0;
  const bool short_lines = (control & 16u) != 0;
  --size;
  cuts = std::min(cuts, size);
  std::vector<std::size_t> pieces;
  for (std::size_t i = 0; i < cuts; ++i) pieces.push_back(std::size_t{data[--size]} + 1);
  std::string_view request(reinterpret_cast<const char*>(data), size);

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  int client = pair[0];
  std::string received;
  Application application;
  {
    engine::THttpConnection connection(loop);
    connection.DocDir = folder;
    connection.DefaultDoc = "index.htm";
    if (short_lines) connection.LineLimit = 64;
    application.Attach(connection);
    connection.Dup(pair[1]);

    for (const std::size_t piece : pieces) {
      const std::size_t n = std::min(piece, request.size());
      SendAll(loop, client, request.substr(0, n), received);
      request.remove_prefix(n);
    }
    SendAll(loop, client, request, received);
    if (shut_down_first) {
      shutdown(client, SHUT_WR);
      RunUntilIdle(loop, client, received);
    }
    const std::string verdict = fuzzing::CheckAnswer(received, application.head);
    if (!verdict.empty()) {
      std::fprintf(stderr, "malformed answer (%s):\n%s\n", verdict.c_str(),
                   fuzzing::Printable(received).c_str());
      std::abort();
    }
    // Once the client has gone altogether, the connection must end: no descriptor is kept.
    close(client);
    client = -1;
    RunUntilIdle(loop, client, received);
    if (connection.State() != platform::wsClosed) {
      std::fprintf(stderr, "the connection outlived its client\n");
      std::abort();
    }
  }
  RunUntilIdle(loop, client, received);
  return 0;
}
