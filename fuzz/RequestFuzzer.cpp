// Request reception: arbitrary bytes, cut into arbitrary pieces, reach a THttpConnection over a
// socket pair on the platform loop, with a small document folder. Whatever it answers must be
// well-formed answers, one after the other on a kept connection, and once the client has gone
// the connection must end.
//
// Input: the request bytes and the trailer of FuzzedExchange.h; its flag gives the socket a
// line limit of 64 bytes instead of 65536, so that lines too long for it fit in an input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzedExchange.h"
#include "ScratchFolder.h"
#include "engine/HttpConnection.h"
#include "platform/MemoryStream.h"
#include "platform/MessageLoop.h"

namespace {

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

// The application side: GET and HEAD keep their defaults (noting, for each request in turn,
// whether it was a HEAD), GET "/stream" answers with a prepared stream, POST "/echo" takes
// ContentLength bytes of posted data and sends them back; other POSTs keep the default. Each
// request raised here gets one answer, in order; one refused without an event closes, last.
struct Application {
  std::vector<bool> heads;
  std::string posted;

  void Note(bool is_head) { heads.push_back(is_head); }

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
  fuzzing::FuzzedInput input;
  if (!fuzzing::ReadFuzzedInput(data, size, input)) return 0;

  Application application;
  engine::THttpConnection connection(loop);
  connection.DocDir = folder;
  connection.DefaultDoc = "index.htm";
  if (input.flag) connection.LineLimit = 64;
  application.Attach(connection);
  fuzzing::FuzzedExchange exchange(loop, connection);
  exchange.Send(input.bytes, input);
  exchange.CheckAnswers(application.heads);
  exchange.CloseAndCheckEnded();
  return 0;
}
