#include "engine/HttpConnection.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/KeepDecision.h"
#include "platform/FileIdentity.h"
#include "platform/ListenSocket.h"
#include "platform/MemoryStream.h"
#include "platform/NameRule.h"
#include "platform/PathRules.h"
#include "platform/SocketCalls.h"
#include "tests/support/FileTimes.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using testing_support::RawClient;
using testing_support::ReadToEnd;
using testing_support::RunLoopUntil;
using testing_support::RunLoopUntilIdle;
using testing_support::SendWhileRunning;
using testing_support::TempFolder;

constexpr std::int64_t kJan1st2000Noon = 946730096;  // 2000-01-01 12:34:56 UTC
constexpr std::string_view kLastModified = "Last-Modified: Sat, 01 Jan 2000 12:34:56 GMT\r\n";

// A connection that lets a test reach the protected operations and count data-sent events.
class TestConnection : public THttpConnection {
 public:
  using THttpConnection::SendDocumentFile;
  using THttpConnection::THttpConnection;
  int* DataSentEvents = nullptr;  // counted here when set

 protected:
  void DoDataSent(std::uint16_t error) override {
    if (DataSentEvents) ++*DataSentEvents;
    THttpConnection::DoDataSent(error);
  }
};

// What a connection held when it ended.
struct Snapshot {
  std::string Method, Path, Params, Version, Document;
  std::size_t HeaderLinesCapacity = 0;
  std::int32_t ContentLength = 0;
  std::string HdrContentType, HdrAccept, HdrReferer, HdrAcceptLanguage, HdrAcceptEncoding,
      HdrUserAgent, HdrHost, HdrConnection;
  TRequestState RequestState = rsRequestLine;
  bool HadReplyStream = false;
};

Snapshot TakeSnapshot(const THttpConnection& c) {
  return Snapshot{c.Method,
                  c.Path,
                  c.Params,
                  c.Version,
                  c.Document,
                  c.HeaderLines.capacity(),
                  c.ContentLength,
                  c.HdrContentType,
                  c.HdrAccept,
                  c.HdrReferer,
                  c.HdrAcceptLanguage,
                  c.HdrAcceptEncoding,
                  c.HdrUserAgent,
                  c.HdrHost,
                  c.HdrConnection,
                  c.RequestState,
                  c.ReplyStream != nullptr};
}

// A stream over bytes that reports each read, to see the pieces being taken.
class ObservedStream : public platform::TMemoryStream {
 public:
  explicit ObservedStream(std::function<void()> on_read) : on_read_(std::move(on_read)) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    on_read_();
    return TMemoryStream::Read(buffer, count);
  }

 private:
  std::function<void()> on_read_;
};

// What an answer to a plain request of this version does: HTTP/1.1 keeps, the rest close.
bool KeepsByDefault(std::string_view version) {
  return version == "HTTP/1.1";
}

// The last header line of an answer with this version and keep decision.
std::string ConnectionLine(std::string_view version, bool keeps) {
  if (version == "HTTP/1.0") return keeps ? "Connection: keep-alive\r\n" : "";
  return keeps ? "" : "Connection: close\r\n";
}

// The tag of a document of this size (in hexadecimal) written at kJan1st2000Noon.
std::string TagOf(std::string_view hex_size) {
  return "\"" + std::string(hex_size) + "-d2376019e406000\"";
}

// What an HTTP/1.1 document answer says after Last-Modified for a document of this size (in
// hexadecimal) written at kJan1st2000Noon; nothing for another version.
std::string TagLines(std::string_view version, std::string_view hex_size) {
  if (version != "HTTP/1.1") return "";
  return "ETag: " + TagOf(hex_size) + "\r\nAccept-Ranges: bytes\r\nCache-Control: no-cache\r\n";
}

std::string Hex(std::size_t number) {
  std::ostringstream text;
  text << std::hex << number;
  return text.str();
}

std::string DocumentHead(std::string_view version, std::string_view type, std::size_t length,
                         bool keeps) {
  return std::string(version) + " 200 OK\r\nContent-Type: " + std::string(type) +
         "\r\nContent-Length: " + std::to_string(length) + "\r\n" + std::string(kLastModified) +
         TagLines(version, Hex(length)) + ConnectionLine(version, keeps) + "\r\n";
}

std::string DocumentHead(std::string_view version, std::string_view type, std::size_t length) {
  return DocumentHead(version, type, length, KeepsByDefault(version));
}

std::string PartHead(std::string_view version, std::size_t first, std::size_t last,
                     std::size_t size) {
  return std::string(version) +
         " 206 Partial Content\r\nContent-Type: application/binary\r\nContent-Length: " +
         std::to_string(last - first + 1) + "\r\nContent-Range: bytes " + std::to_string(first) +
         "-" + std::to_string(last) + "/" + std::to_string(size) + "\r\n" +
         std::string(kLastModified) + TagLines(version, Hex(size)) +
         ConnectionLine(version, KeepsByDefault(version)) + "\r\n";
}

std::string NotSatisfiableAnswer(std::string_view version, std::size_t size) {
  return std::string(version) + " 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
         std::to_string(size) + "\r\nContent-Length: 0\r\n" +
         ConnectionLine(version, KeepsByDefault(version)) + "\r\n";
}

std::string NotFoundAnswer(std::string_view version, std::string_view escaped_path, bool keeps) {
  const std::string body =
      "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY><H1>404 Not Found</H1>"
      "The requested URL " +
      std::string(escaped_path) + " was not found on this server.<P></BODY></HTML>\r\n";
  return std::string(version) + " 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + ConnectionLine(version, keeps) + "\r\n" + body;
}

// The answer to a GET or HEAD of a missing document.
std::string NotFoundAnswer(std::string_view version, std::string_view escaped_path) {
  return NotFoundAnswer(version, escaped_path, KeepsByDefault(version));
}

// The answer to a request that always closes: a method other than GET and HEAD, no path.
std::string RefusedAnswer(std::string_view version, std::string_view escaped_path) {
  return NotFoundAnswer(version, escaped_path, false);
}

std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// A listening socket on 127.0.0.1 whose clients are test connections serving a temporary
// document folder; each connection is prepared as the server component prepares it.
class HttpConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DocDir = root.MakeFolder("docs");
    WriteDocument("a.txt", "Hello world\n");
    WriteDocument("index.html", "<p>home</p>");
    WriteDocument("empty.txt", "");
    WriteDocument("sub/b.txt", "in sub");
    WriteDocument("sub/index.html", "sub home");
    testing_support::SetModificationTime(root.WriteFile("secret.txt", "secret"), kJan1st2000Noon);
    testing_support::SetModificationTime(root.WriteFile("docs2/x.txt", "beside"), kJan1st2000Noon);

    listener.ClientClass = [this](platform::MessageLoop& l) {
      return std::make_unique<TestConnection>(l);
    };
    listener.OnClientConnect = [this](platform::TListenSocket&, platform::TClientSocket& client,
                                      std::uint16_t) {
      auto& connection = static_cast<TestConnection&>(client);
      connection.SetLineMode(true);
      connection.LineEnd = "\n";
      connection.DocDir = DocDir;
      connection.DefaultDoc = "index.html";
      connection.OnGetDocument = Recorder("GET");
      connection.OnHeadDocument = Recorder("HEAD");
      connection.OnPostDocument = Recorder("POST");
      connection.DataSentEvents = &DataSentEvents;
      Current = &connection;
      ++Connections;
      if (Prepare) Prepare(connection);
    };
    listener.OnClientDisconnect = [this](platform::TListenSocket&, platform::TClientSocket& client,
                                         std::uint16_t) {
      Last = TakeSnapshot(static_cast<THttpConnection&>(client));
      if (Current == &client) Current = nullptr;
    };
    listener.Addr = "127.0.0.1";
    listener.Port = "0";
    listener.Listen();
    ASSERT_EQ(listener.State(), platform::wsListening);
  }

  std::string WriteDocument(const std::string& name, const std::string& bytes) {
    const std::string file = root.WriteFile("docs/" + name, bytes);
    testing_support::SetModificationTime(file, kJan1st2000Noon);
    return file;
  }

  // Records the event and hands it to the test's handler, if any.
  THttpConnection::THttpGetConnEvent Recorder(std::string method) {
    return [this, method](THttpConnection& sender, THttpGetFlag& flags) {
      Events.push_back(method + " " + sender.Path);
      EventHeaderLines = sender.HeaderLines;
      if (OnDocument) OnDocument(static_cast<TestConnection&>(sender), flags);
    };
  }

  // Sends a request on a new connection, ends its sending (which has every request answered)
  // and returns all the server sent, once it has closed.
  std::string Exchange(std::string_view request) {
    RawClient client(listener.BoundPort());
    client.Send(request);
    client.ShutdownSend();
    const std::string answer = ReadToEnd(loop, client);
    EXPECT_TRUE(RunLoopUntil(loop, [&] { return listener.ClientCount() == 0; }))
        << "the connection stayed open";
    return answer;
  }

  // Takes what the server sends until the client has at least size bytes, without waiting for
  // the end of the connection.
  std::string ReadAnswers(RawClient& client, std::size_t size) {
    EXPECT_TRUE(RunLoopUntil(loop, [&] {
      client.Poll();
      return client.Received().size() >= size || client.Ended();
    }));
    return client.Received();
  }

  // Sends a request whose event leaves the answer open, and checks that the connection then
  // waits in its body state with nothing sent.
  void ExpectLeftWaiting(RawClient& client, std::string_view request) {
    client.Send(request);
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return !Events.empty(); }));
    RunLoopUntilIdle(loop);
    client.Poll();
    EXPECT_EQ(client.Received(), "");
    ASSERT_EQ(listener.ClientCount(), 1);
    EXPECT_EQ(Current->RequestState, rsRequestBody);
  }

  platform::MessageLoop loop;
  TempFolder root;
  std::string DocDir;
  platform::TListenSocket listener{loop};
  std::function<void(TestConnection&)> Prepare;
  std::function<void(TestConnection&, THttpGetFlag&)> OnDocument;
  std::vector<std::string> Events;
  std::vector<std::string> EventHeaderLines;  // what the last event saw
  int DataSentEvents = 0;                     // of every connection
  TestConnection* Current = nullptr;
  int Connections = 0;
  std::optional<Snapshot> Last;
};

TEST_F(HttpConnectionTest, AnswersByteExact) {
  const std::string a_head = DocumentHead("HTTP/1.1", "text/plain", 12);
  struct Case {
    std::string request;
    std::string answer;
    std::vector<std::string> events;
  } cases[] = {
      {"GET /a.txt HTTP/1.1\r\n\r\n", a_head + "Hello world\n", {"GET /a.txt"}},
      {"HEAD /a.txt HTTP/1.1\r\n\r\n", a_head, {"HEAD /a.txt"}},
      {"get /a.txt http/1.1\n\n", a_head + "Hello world\n", {"GET /a.txt"}},
      {"GET /a.txt?x=1\r\n\r\n",
       DocumentHead("HTTP/1.0", "text/plain", 12) + "Hello world\n",
       {"GET /a.txt"}},
      {"GET / HTTP/1.1\r\n\r\n",
       DocumentHead("HTTP/1.1", "text/html", 11) + "<p>home</p>",
       {"GET /"}},
      {"GET /sub/ HTTP/1.1\r\n\r\n",
       DocumentHead("HTTP/1.1", "text/html", 8) + "sub home",
       {"GET /sub/"}},
      {"GET /empty.txt HTTP/1.1\r\n\r\n",
       DocumentHead("HTTP/1.1", "text/plain", 0),
       {"GET /empty.txt"}},
      {"GET /missing.txt HTTP/1.1\r\n\r\n",
       NotFoundAnswer("HTTP/1.1", "/missing.txt"),
       {"GET /missing.txt"}},
      {"HEAD /missing.txt HTTP/1.1\r\n\r\n",
       NotFoundAnswer("HTTP/1.1", "/missing.txt"),
       {"HEAD /missing.txt"}},
      {"GET /sub HTTP/1.1\r\n\r\n", NotFoundAnswer("HTTP/1.1", "/sub"), {"GET /sub"}},
      {"GET /<a>&\"q\"%41?x=<b> HTTP/1.1\r\n\r\n",
       NotFoundAnswer("HTTP/1.1", "/&lt;a&gt;&amp;&quot;q&quot;%41"),
       {"GET /<a>&\"q\"%41"}},
      // Methods other than GET, HEAD and POST raise no event.
      {"PUT /a.txt HTTP/1.1\r\n\r\n", RefusedAnswer("HTTP/1.1", "/a.txt"), {}},
      {"OPTIONS * HTTP/1.1\r\n\r\n", RefusedAnswer("HTTP/1.1", "*"), {}},
      {" /a.txt HTTP/1.1\r\n\r\n", RefusedAnswer("HTTP/1.1", "/a.txt"), {}},
      {"GET /missing.txt X\rSet-Cookie:a=b\r\n\r\n",
       NotFoundAnswer("HTTP/1.0", "/missing.txt"),
       {"GET /missing.txt"}},
      // No path at all.
      {"GET\r\n\r\n", RefusedAnswer("HTTP/1.0", ""), {}},
      {"\r\n\r\n", RefusedAnswer("HTTP/1.0", ""), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Events.clear();
    EXPECT_EQ(Exchange(c.request), c.answer);
    EXPECT_EQ(Events, c.events);
  }
}

// Every head says what becomes of the connection: nothing more for a kept HTTP/1.1 one, the
// keep-alive line for a kept HTTP/1.0 one, nothing for a closing HTTP/1.0 one (as before keeping
// existed), and the close line for every other version.
TEST_F(HttpConnectionTest, TellsEachClientWhetherTheConnectionStays) {
  const std::string hello = "Hello world\n";
  const std::string modified = std::string(kLastModified);
  auto document = [&](std::string_view status_line, std::string_view connection) {
    return std::string(status_line) + "\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n" +
           modified + TagLines(status_line.substr(0, status_line.find(' ')), "c") +
           std::string(connection) + "\r\n" + hello;
  };
  const std::string close = "Connection: close\r\n";
  struct Case {
    std::string request, answer;
  } cases[] = {
      {"GET /a.txt HTTP/1.1\r\n\r\n", document("HTTP/1.1 200 OK", "")},
      {"GET /a.txt HTTP/1.1\r\nConnection: close\r\n\r\n", document("HTTP/1.1 200 OK", close)},
      {"GET /a.txt HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n",
       document("HTTP/1.0 200 OK", "Connection: keep-alive\r\n")},
      {"GET /a.txt HTTP/1.0\r\n\r\n", document("HTTP/1.0 200 OK", "")},
      {"GET /a.txt\r\n\r\n", document("HTTP/1.0 200 OK", "")},
      {"GET /a.txt http/1.0\r\n\r\n", document("HTTP/1.0 200 OK", "")},
      {"GET /a.txt HTTP/1.00\r\n\r\n", document("HTTP/1.00 200 OK", close)},
      {"GET /a.txt FOO\r\nConnection: keep-alive\r\n\r\n", document("FOO 200 OK", close)},
      {"GET /none HTTP/1.0\r\n\r\n",
       "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 147\r\n\r\n"
       "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY><H1>404 Not Found</H1>The requested "
       "URL /none was not found on this server.<P></BODY></HTML>\r\n"},
      {"GET /none HTTP/2\r\n\r\n",
       "HTTP/2 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 147\r\n"
       "Connection: close\r\n\r\n"
       "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY><H1>404 Not Found</H1>The requested "
       "URL /none was not found on this server.<P></BODY></HTML>\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(Exchange(c.request), c.answer);
  }
}

TEST_F(HttpConnectionTest, ParsesTheRequestLine) {
  struct Case {
    std::string line, method, path, params, version;
  } cases[] = {
      {"GET /a/b.htm?x=1&y=2 HTTP/1.1", "GET", "/a/b.htm", "x=1&y=2", "HTTP/1.1"},
      {"get  /", "GET", "/", "", "HTTP/1.0"},
      {"GET /x.htm?a=1", "GET", "/x.htm", "a=1", "HTTP/1.0"},
      {"Post   /p?a?b   http/1.1   trailing words", "POST", "/p", "a?b", "HTTP/1.1"},
      {"GET / HTTP/1.1\r", "GET", "/", "", "HTTP/1.1"},  // two CRs: one stays, then trimmed
      {"GET\t/x HTTP/1.1", "GET\t/X", "HTTP/1.1", "", "HTTP/1.0"},  // a TAB separates nothing
      {" /x HTTP/1.1", "", "/x", "", "HTTP/1.1"},
      {"", "", "", "", "HTTP/1.0"},
      // A version holding a control byte is not echoed: every status line starts with it.
      {"GET / HTTP/1.1\rSet-Cookie:a=b", "GET", "/", "", "HTTP/1.0"},
      {"GET / HTTP/1.1\x7f", "GET", "/", "", "HTTP/1.0"},
      {std::string("GET / HTTP/1.1\0x", 16), "GET", "/", "", "HTTP/1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Last.reset();
    // A closing request: the fields are still there when it ends.
    Exchange(c.line + "\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(Last);
    EXPECT_EQ(Last->Method, c.method);
    EXPECT_EQ(Last->Path, c.path);
    EXPECT_EQ(Last->Params, c.params);
    EXPECT_EQ(Last->Version, c.version);
  }
}

TEST_F(HttpConnectionTest, BuildsTheDocumentNameFromDocDirPathAndDefaultDoc) {
  struct Case {
    std::string path, document;
  } cases[] = {
      {"/", "/index.html"},         {"/sub/", "/sub/index.html"}, {"/a%20b.txt", "/a b.txt"},
      {"/x%2Fy", "/x/y"},  // an escaped slash is a separator once decoded
      {"/%41.txt?q=%42", "/A.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Last.reset();
    Exchange("GET " + c.path + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(Last);
    // Windows writes its own separator: every slash becomes one.
    std::string document = DocDir + c.document;
    std::replace(document.begin(), document.end(), '/', platform::kPathSeparator);
    EXPECT_EQ(Last->Document, document);
  }
}

// The request line and header lines together, line ends included, may take 64 KiB, each stored
// line with what keeping it costs; a longer head is refused unseen and not kept. What the socket
// drops of an overlong line, and the rest of that line, do not count.
TEST_F(HttpConnectionTest, BoundsWhatAHeadMayHold) {
  const std::string request_line = "GET /a.txt HTTP/1.0\r\n";
  // A head of exactly `size` bytes: the request line, one filler line and the empty line.
  auto head_of = [&](std::size_t size) {
    return request_line + "X: " + std::string(size - request_line.size() - 7, 'x') + "\r\n\r\n";
  };
  std::string many_lines = request_line;
  for (int i = 0; i < 10000; ++i) many_lines += "X-Line: 1\r\n";
  const std::string answered = DocumentHead("HTTP/1.0", "text/plain", 12) + "Hello world\n";
  const std::string refused = NotFoundAnswer("HTTP/1.0", "/a.txt");
  struct Case {
    std::string name, request, answer;
    std::vector<std::string> header_lines;
  } cases[] = {
      {"at the limit",
       head_of(65536 - kHeaderLineCost),
       answered,
       {"X: " + std::string(65536 - kHeaderLineCost - 21 - 7, 'x')}},
      {"one byte more", head_of(65537 - kHeaderLineCost), refused, {}},
      {"many short lines", many_lines + "\r\n", refused, {}},
      {"one 1 MiB line",
       request_line + "X-Big: " + std::string(1 << 20, 'a') + "\r\nHost: h\r\n\r\n",
       answered,
       {"Host: h"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Events.clear();
    EventHeaderLines.clear();
    Last.reset();
    RawClient client(listener.BoundPort());
    ASSERT_TRUE(SendWhileRunning(loop, client, c.request));
    EXPECT_EQ(ReadToEnd(loop, client), c.answer);
    EXPECT_TRUE(RunLoopUntil(loop, [&] { return listener.ClientCount() == 0; }));
    EXPECT_EQ(Events, c.answer == refused ? std::vector<std::string>{}
                                          : std::vector<std::string>{"GET /a.txt"});
    EXPECT_EQ(EventHeaderLines, c.header_lines);
    ASSERT_TRUE(Last);
    EXPECT_EQ(Last->HeaderLinesCapacity, 0u);
  }
}

// However short its lines, a head at the bound holds no more than its count allows: as many
// lines as fit with their cost are taken, one more refuses the head.
TEST_F(HttpConnectionTest, CountsWhatKeepingEachHeaderLineCosts) {
  const std::string request_line = "GET /a.txt HTTP/1.0\r\n";
  const std::string answered = DocumentHead("HTTP/1.0", "text/plain", 12) + "Hello world\n";
  const std::string refused = NotFoundAnswer("HTTP/1.0", "/a.txt");
  for (const std::size_t length : {1, 15, 16, 200}) {
    const std::string line(length, 'x');
    const std::size_t fit =
        (kMaxHeadBytes - request_line.size() - 2) / (line.size() + 2 + kHeaderLineCost);
    for (const std::size_t count : {fit, fit + 1}) {
      SCOPED_TRACE(std::to_string(count) + " lines of " + std::to_string(length) + " bytes");
      std::string request = request_line;
      for (std::size_t i = 0; i < count; ++i) request += line + "\r\n";
      EventHeaderLines.clear();
      RawClient client(listener.BoundPort());
      ASSERT_TRUE(SendWhileRunning(loop, client, request + "\r\n"));
      EXPECT_EQ(ReadToEnd(loop, client), count == fit ? answered : refused);
      EXPECT_TRUE(RunLoopUntil(loop, [&] { return listener.ClientCount() == 0; }));
      EXPECT_EQ(EventHeaderLines.size(), count == fit ? count : 0);
    }
  }
}

// Once the answer has been decided and acted on the header lines go, storage and all, whether
// the connection then sends, waits for the application or a body, or is kept alive.
TEST_F(HttpConnectionTest, FreesTheHeaderLinesOnceTheAnswerIsDecided) {
  WriteDocument("a.bin", "Hello world\n");
  struct Case {
    std::string request;
    std::optional<THttpGetFlag> flag;  // what the handler leaves; none: the default
    std::string answer;
  } cases[] = {
      // The range is read from the lines after the event.
      {"GET /a.bin HTTP/1.1\r\nRange: bytes=0-4\r\nConnection: Keep-Alive\r\n\r\n", std::nullopt,
       PartHead("HTTP/1.1", 0, 4, 12) + "Hello"},
      {"GET /a.txt HTTP/1.1\r\nHost: h\r\nAccept: */*\r\n\r\n", hgWillSendMySelf, ""},
      {"POST /form HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\n", hgAcceptData, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    OnDocument = [&c](TestConnection&, THttpGetFlag& flags) {
      if (c.flag) flags = *c.flag;
    };
    Events.clear();
    RawClient client(listener.BoundPort());
    client.Send(c.request);
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return !Events.empty(); }));
    RunLoopUntilIdle(loop);
    client.Poll();
    ASSERT_EQ(listener.ClientCount(), 1);
    EXPECT_EQ(client.Received(), c.answer);
    EXPECT_EQ(EventHeaderLines.size(), 2u);
    EXPECT_EQ(Current->HeaderLines.capacity(), 0u);
    client.Close();
    ASSERT_TRUE(RunLoopUntil(loop, [&] { return listener.ClientCount() == 0; }));
  }
}

TEST_F(HttpConnectionTest, RecognisesHeaders) {
  using Field = std::string Snapshot::*;
  struct Case {
    std::vector<std::string> lines;
    Field field;  // null: no field takes the value
    std::string value;
  } cases[] = {
      {{"content-type: text/plain"}, &Snapshot::HdrContentType, "text/plain"},
      {{"ACCEPT: */*"}, &Snapshot::HdrAccept, "*/*"},
      {{"Referer: http://x/"}, &Snapshot::HdrReferer, "http://x/"},
      {{"accept-language: de"}, &Snapshot::HdrAcceptLanguage, "de"},
      {{"Accept-Encoding: gzip"}, &Snapshot::HdrAcceptEncoding, "gzip"},
      {{"User-Agent: curl/8"}, &Snapshot::HdrUserAgent, "curl/8"},
      {{"Host: example"}, &Snapshot::HdrHost, "example"},
      {{"connection: close"}, &Snapshot::HdrConnection, "close"},
      {{"Host:     many blanks"}, &Snapshot::HdrHost, "many blanks"},
      {{"Host:\ttab kept"}, &Snapshot::HdrHost, "\ttab kept"},
      {{"Host: trailing blank "}, &Snapshot::HdrHost, "trailing blank "},
      {{"Host:"}, &Snapshot::HdrHost, ""},
      {{"Host: first", "Host: last"}, &Snapshot::HdrHost, "last"},
      {{"Host: x\r"}, &Snapshot::HdrHost, "x\r"},  // sent with two CRs: one stays
      {{"Host : x"}, nullptr, ""},
      {{"Accept-Charset: utf-8"}, nullptr, ""},
      {{"no colon here"}, nullptr, ""},
      {{"\r"}, nullptr, ""},  // a line of one CR is not the empty line
  };
  const Field all[] = {&Snapshot::HdrContentType,    &Snapshot::HdrAccept,
                       &Snapshot::HdrReferer,        &Snapshot::HdrAcceptLanguage,
                       &Snapshot::HdrAcceptEncoding, &Snapshot::HdrUserAgent,
                       &Snapshot::HdrHost,           &Snapshot::HdrConnection};
  for (const Case& c : cases) {
    // A closing request: the fields are still there when it ends.
    std::string request = "GET /missing HTTP/1.0\r\n";
    for (const std::string& line : c.lines) request += line + "\r\n";
    SCOPED_TRACE(request);
    Last.reset();
    Exchange(request + "\r\n");
    ASSERT_TRUE(Last);
    EXPECT_EQ(EventHeaderLines, c.lines);
    for (Field field : all) {
      EXPECT_EQ((*Last).*field, field == c.field ? c.value : "");
    }
  }
}

TEST_F(HttpConnectionTest, ConvertsContentLength) {
  struct Case {
    std::vector<std::string> values;
    std::int32_t length;
  } cases[] = {
      {{"12"}, 12},         {{"  12"}, 12}, {{"-5"}, -5},       {{"+7"}, 7},
      {{"$1F"}, 31},        {{"0x1f"}, 31}, {{"X1F"}, 31},      {{"2147483647"}, 2147483647},
      {{"12abc"}, 0},       {{"12 "}, 0},   {{""}, 0},          {{"2147483648"}, 0},
      {{"99999999999"}, 0}, {{"1.5"}, 0},   {{"5", "oops"}, 5}, {{"5", "6"}, 6},
  };
  for (const Case& c : cases) {
    std::string request = "GET /missing HTTP/1.1\r\n";
    for (const std::string& value : c.values) request += "CONTENT-LENGTH: " + value + "\r\n";
    SCOPED_TRACE(request);
    Last.reset();
    Exchange(request + "\r\n");
    ASSERT_TRUE(Last);
    EXPECT_EQ(Last->ContentLength, c.length);
  }
}

TEST_F(HttpConnectionTest, SendsDocumentsInPiecesAcrossTheBufferBoundary) {
  for (std::size_t size : {1u, 1459u, 1460u, 1461u, 2920u, 2921u, 100000u}) {
    SCOPED_TRACE(size);
    const std::string bytes = Bytes(size);
    WriteDocument("piece.bin", bytes);
    const std::string head = DocumentHead("HTTP/1.1", "application/binary", size);
    EXPECT_EQ(Exchange("GET /piece.bin HTTP/1.1\r\n\r\n"), head + bytes);
    EXPECT_EQ(Exchange("HEAD /piece.bin HTTP/1.1\r\n\r\n"), head);
  }
}

TEST_F(HttpConnectionTest, SendsOnePieceAtATimeAndOneReadFindsTheEnd) {
  for (std::size_t size : {0u, 1u, 1460u, 1461u, 2921u}) {
    SCOPED_TRACE(size);
    int reads = 0;
    std::vector<std::size_t> queued_at_read;
    OnDocument = [&](TestConnection& c, THttpGetFlag& flags) {
      auto stream = std::make_unique<ObservedStream>([&reads, &queued_at_read, &c] {
        ++reads;
        queued_at_read.push_back(c.BufferedByteCount());
      });
      stream->Append(Bytes(size));
      stream->Rewind();
      c.ReplyStream = std::move(stream);
      flags = hgSendStream;
    };
    EXPECT_EQ(Exchange("GET /any HTTP/1.1\r\n\r\n"), Bytes(size));
    EXPECT_EQ(reads, static_cast<int>((size + 1459) / 1460) + 1);
    // Each piece is read only once the one before has left the send queue.
    EXPECT_EQ(queued_at_read, std::vector<std::size_t>(reads, 0));
    ASSERT_TRUE(Last);
    EXPECT_FALSE(Last->HadReplyStream);  // freed at its end
  }
}

TEST_F(HttpConnectionTest, AnswersByteRangesByteExact) {
  const std::string bytes = Bytes(5000);
  WriteDocument("media.bin", bytes);
  const std::string whole = DocumentHead("HTTP/1.1", "application/binary", 5000) + bytes;
  const auto part = [&](std::size_t first, std::size_t last) {
    return PartHead("HTTP/1.1", first, last, 5000) + bytes.substr(first, last - first + 1);
  };
  struct Case {
    std::string headers;
    std::string answer;
  } cases[] = {
      {"Range: bytes=0-1\r\n", part(0, 1)},
      {"Range: bytes=1000-1999\r\n", part(1000, 1999)},
      {"Range: bytes=4990-\r\n", part(4990, 4999)},
      {"Range: bytes=4990-99999\r\n", part(4990, 4999)},
      {"Range: bytes=0-\r\n", part(0, 4999)},
      {"Range: bytes=-10\r\n", part(4990, 4999)},
      {"Range: bytes=-9999\r\n", part(0, 4999)},
      // Across the boundaries of the pieces, which a part does not start on.
      {"Range: bytes=1400-1520\r\n", part(1400, 1520)},
      {"Range: bytes=7-2927\r\n", part(7, 2927)},
      {"range:   BYTES=1-2  \r\n", part(1, 2)},
      {"Range: bytes=5000-\r\n", NotSatisfiableAnswer("HTTP/1.1", 5000)},
      {"Range: bytes=5000-6000\r\n", NotSatisfiableAnswer("HTTP/1.1", 5000)},
      {"Range: bytes=-0\r\n", NotSatisfiableAnswer("HTTP/1.1", 5000)},
      {"Range: bytes=0-1,3-4\r\n", whole},
      {"Range: bytes=5-4\r\n", whole},
      {"Range: items=0-1\r\n", whole},
      {"Range: bytes=0-99999999999999999999\r\n", whole},
      {"Range: junk\r\n", whole},
      {"Range: bytes=0-1\r\nRange: bytes=2-3\r\n", part(2, 3)},  // the last one counts
      {"Range: bytes=2-3\r\nRange: bytes=0-1,2-3\r\n", whole},
      {"Range: bytes=2-3\r\nIf-Range: Sat, 01 Jan 2000 12:34:56 GMT\r\n", part(2, 3)},
      {"If-Range: Sat, 01 Jan 2000 12:34:57 GMT\r\nRange: bytes=2-3\r\n", whole},
      {"If-Range: \"5000-386d4380\"\r\nRange: bytes=2-3\r\n", whole},
      {"If-Range: \"x\"\r\nRange: bytes=5000-\r\n", whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    EXPECT_EQ(Exchange("GET /media.bin HTTP/1.1\r\n" + c.headers + "\r\n"), c.answer);
  }
}

// A client's copy of a.bin (12 bytes) is judged by its tag first, else by its exact date,
// before any range; HTTP/1.0 and other versions are answered as if nothing were asked.
TEST_F(HttpConnectionTest, AnswersRevalidationsByteExact) {
  const std::string hello = "Hello world\n";
  WriteDocument("a.bin", hello);
  const std::string tag = TagOf("c");
  const std::string date = "Sat, 01 Jan 2000 12:34:56 GMT";
  const std::string current = "HTTP/1.1 304 Not Modified\r\nETag: " + tag + "\r\n" +
                              std::string(kLastModified) + "Cache-Control: no-cache\r\n";
  const std::string not_modified = current + "\r\n";
  const std::string whole = DocumentHead("HTTP/1.1", "application/binary", 12) + hello;
  const std::string part = PartHead("HTTP/1.1", 0, 4, 12) + "Hello";
  struct Case {
    std::string request_line, headers, answer;
  } cases[] = {
      {"GET", "If-None-Match: " + tag, not_modified},
      {"GET", "If-None-Match: *", not_modified},
      {"GET", "If-None-Match: \"x\", " + tag, not_modified},
      {"GET", "If-None-Match: \"x\" ,\t" + tag + "  ,\"y\"", not_modified},
      {"GET", "If-None-Match: W/" + tag, not_modified},
      {"GET", "If-None-Match: W/\"x\", W/" + tag, not_modified},
      {"GET", "if-none-match:\t" + tag + " \t", not_modified},
      {"GET", "If-None-Match: \"c-d2376019e406001\"", whole},
      {"GET", "If-None-Match: c-d2376019e406000", whole},  // unquoted
      {"GET", "If-None-Match: w/" + tag, whole},
      {"GET", "If-None-Match: \"x\", *", whole},
      {"GET", "If-None-Match:", whole},
      // If-None-Match decides alone, whatever If-Modified-Since says.
      {"GET", "If-None-Match: \"x\"\r\nIf-Modified-Since: " + date, whole},
      {"GET", "If-Modified-Since: " + date + "\r\nIf-None-Match: \"x\"", whole},
      {"GET", "If-None-Match: " + tag + "\r\nIf-Modified-Since: Mon, 01 Jan 1990 00:00:00 GMT",
       not_modified},
      {"GET", "If-Modified-Since: " + date, not_modified},
      {"GET", "If-Modified-Since: \t " + date + " \t", not_modified},
      {"GET", "If-Modified-Since: Sat, 01 Jan 2000 12:34:55 GMT", whole},
      {"GET", "If-Modified-Since: Sun, 02 Jan 2000 12:34:56 GMT", whole},  // later
      {"GET", "If-Modified-Since: Saturday, 01-Jan-00 12:34:56 GMT", whole},
      {"GET", "If-Modified-Since: " + date + "; length=12", whole},
      {"GET", "If-Modified-Since: x\r\nIf-Modified-Since: " + date, not_modified},
      {"GET", "If-Modified-Since: " + date + "\r\nIf-Modified-Since: x", whole},
      {"GET", "If-None-Match: \"x\"\r\nIf-None-Match: " + tag, not_modified},
      // Before the range: a current copy needs no part of it.
      {"GET", "Range: bytes=0-4\r\nIf-None-Match: " + tag, not_modified},
      {"GET", "Range: bytes=20-\r\nIf-Modified-Since: " + date, not_modified},
      {"GET", "Range: bytes=0-4\r\nIf-None-Match: \"x\"", part},
      {"GET", "Range: bytes=20-\r\nIf-None-Match: \"x\"", NotSatisfiableAnswer("HTTP/1.1", 12)},
      {"GET", "Range: bytes=0-4\r\nIf-Range: " + tag, part},
      {"GET", "Range: bytes=0-4\r\nIf-Range: W/" + tag, whole},
      {"GET", "Range: bytes=0-4\r\nIf-Range: \"x\"", whole},
      {"HEAD", "If-None-Match: " + tag, not_modified},
      {"HEAD", "If-Modified-Since: " + date, not_modified},
      {"GET", "If-None-Match: " + tag + "\r\nConnection: close",
       current + "Connection: close\r\n\r\n"},
      {"GET /a.bin HTTP/1.0", "If-None-Match: " + tag,
       DocumentHead("HTTP/1.0", "application/binary", 12) + hello},
      {"GET /a.bin HTTP/1.0", "If-Modified-Since: " + date + "\r\nConnection: keep-alive",
       DocumentHead("HTTP/1.0", "application/binary", 12, true) + hello},
      {"GET /a.bin", "If-None-Match: *",
       DocumentHead("HTTP/1.0", "application/binary", 12) + hello},
      {"GET /a.bin HTTP/1.2", "If-None-Match: *",
       DocumentHead("HTTP/1.2", "application/binary", 12, false) + hello},
      {"GET /missing.bin HTTP/1.1", "If-None-Match: *", NotFoundAnswer("HTTP/1.1", "/missing.bin")},
  };
  for (const Case& c : cases) {
    const std::string line = c.request_line.find(' ') == std::string::npos
                                 ? c.request_line + " /a.bin HTTP/1.1"
                                 : c.request_line;
    SCOPED_TRACE(line + " / " + c.headers);
    EXPECT_EQ(Exchange(line + "\r\n" + c.headers + "\r\n\r\n"), c.answer);
  }
}

// Saved twice within one second, same size: the date cannot tell the copies apart, the tag can.
TEST_F(HttpConnectionTest, APageSavedTwiceWithinASecondGetsANewTag) {
  const std::string file = WriteDocument("page.htm", "<p>one</p>");
  testing_support::SetModificationTime(file, timespec{kJan1st2000Noon, 100'000'000});
  const std::string first = Exchange("HEAD /page.htm HTTP/1.1\r\n\r\n");
  testing_support::WriteWholeFile(file, "<p>two</p>");
  testing_support::SetModificationTime(file, timespec{kJan1st2000Noon, 600'000'000});
  const std::string second = Exchange("HEAD /page.htm HTTP/1.1\r\n\r\n");

  const auto tag_of = [](const std::string& answer) {
    const std::size_t start = answer.find("ETag: ");
    return start == std::string::npos ? "" : answer.substr(start, answer.find('\r', start) - start);
  };
  EXPECT_EQ(tag_of(first), "ETag: \"a-d237601a4364100\"");
  EXPECT_NE(tag_of(first), tag_of(second));
  EXPECT_NE(second.find(kLastModified), std::string::npos);  // the same date as before
  const std::string old_tag = tag_of(first).substr(6);
  EXPECT_EQ(Exchange("GET /page.htm HTTP/1.1\r\nIf-None-Match: " + old_tag + "\r\n\r\n"),
            second + "<p>two</p>");
}

TEST_F(HttpConnectionTest, AnswersHeadWithARangeWithThePartsHeadAlone) {
  WriteDocument("media.bin", Bytes(5000));
  EXPECT_EQ(Exchange("HEAD /media.bin HTTP/1.1\r\nRange: bytes=100-199\r\n\r\n"),
            PartHead("HTTP/1.1", 100, 199, 5000));
  EXPECT_EQ(Exchange("HEAD /media.bin\r\nRange: bytes=-1\r\n\r\n"),
            PartHead("HTTP/1.0", 4999, 4999, 5000));
  EXPECT_EQ(Exchange("HEAD /media.bin HTTP/1.1\r\nRange: bytes=5000-\r\n\r\n"),
            NotSatisfiableAnswer("HTTP/1.1", 5000));
}

TEST_F(HttpConnectionTest, SendsAnEmptyDocumentWholeWhateverTheRange) {
  for (const char* range : {"bytes=0-", "bytes=-0", "bytes=-5", "bytes=3-9"}) {
    SCOPED_TRACE(range);
    EXPECT_EQ(Exchange("GET /empty.txt HTTP/1.1\r\nRange: " + std::string(range) + "\r\n\r\n"),
              DocumentHead("HTTP/1.1", "text/plain", 0));
  }
}

TEST_F(HttpConnectionTest, SendsAPartInPiecesAsADocumentOfItsLength) {
  const std::string bytes = Bytes(10000);
  WriteDocument("media.bin", bytes);
  for (std::size_t length : {1u, 1460u, 1461u, 2921u}) {
    SCOPED_TRACE(length);
    WriteDocument("same.bin", Bytes(length));
    DataSentEvents = 0;
    Exchange("GET /same.bin HTTP/1.1\r\n\r\n");
    const int whole_events = DataSentEvents;
    DataSentEvents = 0;
    const std::string range = "bytes=7-" + std::to_string(6 + length);
    EXPECT_EQ(Exchange("GET /media.bin HTTP/1.1\r\nRange: " + range + "\r\n\r\n"),
              PartHead("HTTP/1.1", 7, 6 + length, 10000) + bytes.substr(7, length));
    EXPECT_EQ(DataSentEvents, whole_events);
  }
}

// The file changes once the answer has begun: a grown file still ends at the announced length,
// and the connection stays; a shrunk one ends short, and the close tells the client so.
TEST_F(HttpConnectionTest, SendsNoMoreThanTheAnnouncedLengthOfAChangingFile) {
  const std::size_t size = 4 << 20;
  const std::string bytes = Bytes(size);
  const std::string head = DocumentHead("HTTP/1.1", "application/binary", size);
  for (const bool grows : {true, false}) {
    SCOPED_TRACE(grows ? "grows" : "shrinks");
    const std::string file = WriteDocument("changing.bin", bytes);
    RawClient client(listener.BoundPort());
    client.Send("GET /changing.bin HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(RunLoopUntil(loop, [&] {
      client.Poll();
      return client.Received().size() > head.size();
    }));
    if (grows) {
      std::ofstream(file, std::ios::app | std::ios::binary) << Bytes(65536);
    } else {
      std::error_code refused;
      std::filesystem::resize_file(file, 100000, refused);
      // Windows lets no writer at a document being sent: it cannot shrink under the answer.
      if (refused && platform::kNativeNameRule == platform::nrWindows) {
        EXPECT_EQ(ReadAnswers(client, head.size() + size), head + bytes);
        continue;
      }
      ASSERT_FALSE(refused) << refused.message();
    }
    const std::string answer =
        grows ? ReadAnswers(client, head.size() + size) : ReadToEnd(loop, client);
    if (grows) {
      RunLoopUntilIdle(loop);
      client.Poll();
      EXPECT_FALSE(client.Ended());
      EXPECT_EQ(client.Received(), answer);
    }
    ASSERT_TRUE(answer.starts_with(head));
    const std::string body = answer.substr(head.size());
    if (grows) {
      EXPECT_EQ(body.size(), size);
    } else {
      EXPECT_LT(body.size(), size);
    }
    EXPECT_TRUE(bytes.starts_with(body)) << "the body is not the file's beginning";
  }
}

TEST_F(HttpConnectionTest, AnswersPathsLeadingOutOfTheFolderAsNotFound) {
  struct Case {
    std::string path;
    bool found;
  } cases[] = {
      {"/sub/b.txt", true},
      {"/sub/../a.txt", true},
      {"/sub%2Fb.txt", true},
      // Windows reads two leading separators as the name of a server.
      {"//a.txt", platform::kNativeNameRule == platform::nrPosix},
      {"/../secret.txt", false},
      {"/%2e%2e/secret.txt", false},
      {"/%2E%2E%2Fsecret.txt", false},
      {"/sub/../../secret.txt", false},
      {"/..%2Fsecret.txt", false},
      {"/../docs2/x.txt", false},
      {"/a.txt%00.html", false},
      {"/a.txt%00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string answer = Exchange("GET " + c.path + " HTTP/1.1\r\n\r\n");
    if (c.found) {
      EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
    } else {
      EXPECT_EQ(answer, NotFoundAnswer("HTTP/1.1", c.path));
    }
  }
}

// Names are UTF-8, asked for percent-encoded (as browsers send them) or raw. Bytes that are not
// UTF-8 name no document, not even the one an 8-bit code page reads them as (café.txt in 1252).
TEST_F(HttpConnectionTest, FindsNamesBeyondAsciiByTheirUtf8Bytes) {
  const auto percent_encoded = [](std::string_view bytes) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string path;
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x80) {
        path += c;
      } else {
        path += {'%', kHex[byte >> 4], kHex[byte & 15]};
      }
    }
    return path;
  };
  for (const std::u8string name : {u8"café.txt", u8"日本語のメモ.txt", u8"Łódź.txt"}) {
    const std::string bytes(name.begin(), name.end());
    std::ofstream(std::filesystem::path(DocDir) / name, std::ios::binary) << bytes;
    for (const std::string& path : {"/" + percent_encoded(bytes), "/" + bytes}) {
      SCOPED_TRACE(path);
      const std::string answer = Exchange("GET " + path + " HTTP/1.0\r\n\r\n");
      EXPECT_TRUE(answer.starts_with("HTTP/1.0 200 OK\r\n")) << answer;
      EXPECT_TRUE(answer.ends_with("\r\n\r\n" + bytes)) << answer;
    }
  }
  for (const char* path : {"/caf%E9.txt", "/caf\xE9.txt", "/caf%C3%A9%FF.txt"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Exchange("GET " + std::string(path) + " HTTP/1.0\r\n\r\n"),
              NotFoundAnswer("HTTP/1.0", path));
  }
}

// Only an unescaped "/" at the end asks for the default document; an escaped one names a folder.
TEST_F(HttpConnectionTest, AnswersANameEndingInAnEscapedSeparatorAsNotFound) {
  for (const char* path : {"/a.txt%2F", "/a.txt%2f", "/sub/b.txt%2F%2E", "/sub%2F"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Exchange("GET " + std::string(path) + " HTTP/1.0\r\n\r\n"),
              NotFoundAnswer("HTTP/1.0", path));
  }
  EXPECT_EQ(Exchange("GET /sub/ HTTP/1.0\r\n\r\n"),
            DocumentHead("HTTP/1.0", "text/html", 8) + "sub home");
}

#ifndef _WIN32  // file modes
TEST_F(HttpConnectionTest, AnswersAFileThatCannotBeOpenedAsNotFound) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens any file";
  chmod(WriteDocument("locked.txt", "x").c_str(), 0);
  EXPECT_EQ(Exchange("HEAD /locked.txt HTTP/1.1\r\n\r\n"),
            NotFoundAnswer("HTTP/1.1", "/locked.txt"));
  EXPECT_EQ(Exchange("GET /locked.txt HTTP/1.1\r\n\r\n"),
            NotFoundAnswer("HTTP/1.1", "/locked.txt"));
}
#endif

TEST_F(HttpConnectionTest, AnswersAFileGoneBeforeSendingAsNotFound) {
  OnDocument = [&](TestConnection& c, THttpGetFlag& flags) {
    flags = hgWillSendMySelf;
    c.Document = DocDir + "/vanished.txt";  // as if removed after the presence test
    c.SendDocumentFile(true);
  };
  EXPECT_EQ(Exchange("GET /a.txt HTTP/1.1\r\n\r\n"), NotFoundAnswer("HTTP/1.1", "/a.txt"));
}

// The event sees the very file that would be sent, by identity, whatever name reached it; a
// refusal answers as a missing document does, and nothing of the file goes out.
TEST_F(HttpConnectionTest, AsksAboutTheOpenedFileBeforeAnsweringWithIt) {
  std::filesystem::create_hard_link(DocDir + "/a.txt", DocDir + "/hard.txt");
  // Wine makes no symbolic links: there the other spelling goes through the hard link.
  std::error_code no_symlink;
  std::filesystem::create_symlink("a.txt", DocDir + "/soft.txt", no_symlink);
  // A doubled separator is another spelling on Linux, a server's name on Windows.
  const std::string spelled = (platform::kNativeNameRule == platform::nrPosix ? "//" : "/") +
                              std::string("sub/../") + (no_symlink ? "hard.txt" : "soft.txt");
  const std::optional<platform::TFileIdentity> refused = platform::IdentifyFile(DocDir + "/a.txt");
  ASSERT_TRUE(refused.has_value());
  std::vector<std::optional<platform::TFileIdentity>> seen;
  Prepare = [&](TestConnection& c) {
    c.OnDocumentOpened = [&](THttpConnection&, const platform::TFileStatus& file, bool& no) {
      seen.push_back(file.Identity);
      no = file.Identity == *refused;
    };
  };
  const std::pair<std::string, std::string> requests[] = {
      {"GET /a.txt HTTP/1.1", "/a.txt"},
      {"HEAD /a.txt HTTP/1.1", "/a.txt"},
      {"GET /hard.txt HTTP/1.1", "/hard.txt"},
      {"GET " + spelled + " HTTP/1.1", spelled},
  };
  for (const auto& [request, path] : requests) {
    EXPECT_EQ(Exchange(request + "\r\n\r\n"), NotFoundAnswer("HTTP/1.1", path)) << request;
  }
  EXPECT_EQ(Exchange("GET /sub/b.txt HTTP/1.0\r\n\r\n"),
            DocumentHead("HTTP/1.0", "text/plain", 6) + "in sub");
  const std::optional<platform::TFileIdentity> sent = platform::IdentifyFile(DocDir + "/sub/b.txt");
  EXPECT_EQ(seen, (std::vector{refused, refused, refused, refused, sent}));

  // Only a file about to be sent is asked about: not a missing one, nor one the handler refused
  // or answers itself.
  seen.clear();
  Exchange("GET /missing.txt HTTP/1.0\r\n\r\n");
  OnDocument = [](TestConnection&, THttpGetFlag& flags) { flags = hg404; };
  Exchange("GET /sub/b.txt HTTP/1.0\r\n\r\n");
  EXPECT_TRUE(seen.empty());

  // The application's own call to send the document is asked about too.
  OnDocument = [](TestConnection& c, THttpGetFlag& flags) {
    flags = hgWillSendMySelf;
    c.SendDocumentFile(true);
  };
  EXPECT_EQ(Exchange("GET /hard.txt HTTP/1.0\r\n\r\n"), NotFoundAnswer("HTTP/1.0", "/hard.txt"));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(HttpConnectionTest, GivesDocumentsOfThreeGibibytesTheirWholeLength) {
  const std::string file = WriteDocument("disk.img", "");
  std::filesystem::resize_file(file, std::uintmax_t{3} << 30);  // sparse where it can be
  testing_support::SetModificationTime(file, kJan1st2000Noon);
  EXPECT_EQ(Exchange("HEAD /disk.img HTTP/1.1\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Type: application/binary\r\n"
            "Content-Length: 3221225472\r\n" +
                std::string(kLastModified) + TagLines("HTTP/1.1", "c0000000") + "\r\n");
}

// One connection serves request after request, each answer byte-exact, the error answers to GET
// and HEAD included; between them it holds nothing of the request before.
TEST_F(HttpConnectionTest, AnswersRequestAfterRequestOnOneConnection) {
  WriteDocument("a.bin", "Hello world\n");
  const std::string hello = "Hello world\n";
  const std::string a_head = DocumentHead("HTTP/1.1", "text/plain", 12);
  const struct Step {
    std::string request, answer;
  } steps[] = {
      {"GET /a.txt HTTP/1.1\r\n\r\n", a_head + hello},
      {"HEAD /a.txt HTTP/1.1\r\nHost: h\r\n\r\n", a_head},
      {"GET /empty.txt HTTP/1.1\r\n\r\n", DocumentHead("HTTP/1.1", "text/plain", 0)},
      {"GET /missing HTTP/1.1\r\n\r\n", NotFoundAnswer("HTTP/1.1", "/missing")},
      {"HEAD /missing HTTP/1.1\r\n\r\n", NotFoundAnswer("HTTP/1.1", "/missing")},
      {"GET /a.bin HTTP/1.1\r\nRange: bytes=0-4\r\n\r\n", PartHead("HTTP/1.1", 0, 4, 12) + "Hello"},
      {"GET /a.bin HTTP/1.1\r\nRange: bytes=12-\r\n\r\n", NotSatisfiableAnswer("HTTP/1.1", 12)},
      {"GET /a.bin HTTP/1.1\r\nIf-None-Match: " + TagOf("c") + "\r\n\r\n",
       "HTTP/1.1 304 Not Modified\r\nETag: " + TagOf("c") + "\r\n" + std::string(kLastModified) +
           "Cache-Control: no-cache\r\n\r\n"},
      {"GET /a.txt HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
       DocumentHead("HTTP/1.0", "text/plain", 12, true) + hello},
  };
  RawClient client(listener.BoundPort());
  std::string expected;
  for (int round = 0; round < 3; ++round) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.request);
      client.Send(step.request);
      expected += step.answer;
      ASSERT_EQ(ReadAnswers(client, expected.size()), expected);
      RunLoopUntilIdle(loop);
      ASSERT_EQ(listener.ClientCount(), 1);
      EXPECT_EQ(Current->RequestState, rsRequestLine);
      EXPECT_EQ(Current->Path, "");
      EXPECT_EQ(Current->HdrHost, "");
      EXPECT_EQ(Current->HeaderLines.capacity(), 0u);
      EXPECT_FALSE(Current->ReplyStream);
    }
  }
  EXPECT_EQ(Events.size(), 3 * std::size(steps));
  EXPECT_EQ(Connections, 1);
  client.ShutdownSend();
  EXPECT_EQ(ReadToEnd(loop, client), expected);
  EXPECT_FALSE(client.WasReset());
}

// Requests sent together are answered in order, each once the one before has ended; a client
// that ends its sending behind them still gets every answer, then the end.
TEST_F(HttpConnectionTest, AnswersPipelinedRequestsInOrderOneAtATime) {
  const std::string big = Bytes(200000);
  WriteDocument("big.bin", big);
  std::vector<bool> answering_at_event;
  OnDocument = [&](TestConnection& c, THttpGetFlag&) {
    answering_at_event.push_back(c.ReplyStream != nullptr);
  };
  const std::string requests =
      "GET /big.bin HTTP/1.1\r\n\r\nGET /a.txt HTTP/1.1\r\n\r\nHEAD /missing HTTP/1.1\r\n\r\n";
  const std::string answers = DocumentHead("HTTP/1.1", "application/binary", big.size()) + big +
                              DocumentHead("HTTP/1.1", "text/plain", 12) + "Hello world\n" +
                              NotFoundAnswer("HTTP/1.1", "/missing");
  for (const bool ends_sending : {false, true}) {
    SCOPED_TRACE(ends_sending ? "then ends its sending" : "and stays");
    Events.clear();
    answering_at_event.clear();
    RawClient client(listener.BoundPort());
    client.Send(requests);
    if (ends_sending) {
      client.ShutdownSend();
      EXPECT_EQ(ReadToEnd(loop, client), answers);
      EXPECT_FALSE(client.WasReset());
    } else {
      EXPECT_EQ(ReadAnswers(client, answers.size()), answers);
      RunLoopUntilIdle(loop);
      EXPECT_EQ(listener.ClientCount(), 1);
    }
    EXPECT_EQ(Events, (std::vector<std::string>{"GET /big.bin", "GET /a.txt", "HEAD /missing"}));
    EXPECT_EQ(answering_at_event, std::vector<bool>(3, false));
  }
}

// While an answer is sent to a client that does not read, the requests it sends behind it are
// not read beyond the line limit: the socket stops taking them.
TEST_F(HttpConnectionTest, ReadsNoFurtherRequestsWhileAnAnswerWaits) {
  WriteDocument("big.bin", Bytes(16 << 20));
  RawClient client(listener.BoundPort());
  client.Send("GET /big.bin HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return Current && Current->WaitsForRoom(); }));
  std::string more;
  for (int i = 0; i < 20000; ++i) more += "GET /a.txt HTTP/1.1\r\n\r\n";  // 480,000 bytes
  std::size_t sent = 0;
  RunLoopUntil(
      loop,
      [&] {
        int error;
        const std::ptrdiff_t n =
            platform::SendSome(client.Fd(), more.data() + sent, more.size() - sent, error);
        if (n > 0) sent += static_cast<std::size_t>(n);
        return sent == more.size();
      },
      std::chrono::milliseconds(500));
  RunLoopUntilIdle(loop);
  EXPECT_LE(Current->UnreadByteCount(), kMaxHeadBytes + 1);
  EXPECT_EQ(Events, std::vector<std::string>{"GET /big.bin"});
}

// Behind an answer that cannot keep the connection the requests that follow are read and
// dropped unanswered, and the client sees the end of the data, not a reset.
TEST_F(HttpConnectionTest, ClosesAfterEveryAnswerThatCannotKeepTheConnection) {
  const std::string next = "GET /next.txt HTTP/1.1\r\n\r\n";
  const std::string hello = "Hello world\n";
  const std::string closing = DocumentHead("HTTP/1.1", "text/plain", 12, false);
  struct Case {
    std::string request, answer;
  } cases[] = {
      {"GET /a.txt HTTP/1.1\r\nConnection: close\r\n\r\n", closing + hello},
      {"GET /a.txt HTTP/1.1\r\nConnection: TE,\tCLOSE \r\n\r\n", closing + hello},
      {"GET /a.txt HTTP/1.0\r\n\r\n", DocumentHead("HTTP/1.0", "text/plain", 12) + hello},
      {"GET /a.txt HTTP/1.2\r\n\r\n", DocumentHead("HTTP/1.2", "text/plain", 12, false) + hello},
      {"PUT /a.txt HTTP/1.1\r\n\r\n", RefusedAnswer("HTTP/1.1", "/a.txt")},
      {" /a.txt HTTP/1.1\r\n\r\n", RefusedAnswer("HTTP/1.1", "/a.txt")},
      {"GET\r\n\r\n", RefusedAnswer("HTTP/1.0", "")},
      {"POST /form HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", RefusedAnswer("HTTP/1.1", "/form")},
      {"GET /a.txt HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", closing + hello},
      {"GET /a.txt HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", closing + hello},
      {"HEAD /a.txt HTTP/1.1\r\nContent-Length: x\r\n\r\n", closing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    Events.clear();
    RawClient client(listener.BoundPort());
    client.Send(c.request + next + next);
    EXPECT_EQ(ReadToEnd(loop, client), c.answer);
    EXPECT_FALSE(client.WasReset());
    EXPECT_TRUE(RunLoopUntil(loop, [&] { return listener.ClientCount() == 0; }));
    EXPECT_EQ(std::count(Events.begin(), Events.end(), "GET /next.txt"), 0);
  }
}

// An application's stream may be followed by the next request only when its head was built with
// the connection's decision: any other may end its answer by the close.
TEST_F(HttpConnectionTest, KeepsAfterAnApplicationsStreamOnlyWithADecidedHead) {
  bool decided = true;
  OnDocument = [&](TestConnection& c, THttpGetFlag& flags) {
    if (c.Path != "/app") return;
    const std::string head = decided ? c.AnswerHead("200 OK", {{"Content-Length", "2"}})
                                     : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n";
    auto stream = std::make_unique<platform::TMemoryStream>();
    stream->Append(head + "hi");
    stream->Rewind();
    c.ReplyStream = std::move(stream);
    flags = hgSendStream;
  };
  const std::string requests = "GET /app HTTP/1.1\r\n\r\nGET /a.txt HTTP/1.1\r\n\r\n";
  const std::string app_answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi";
  {
    RawClient client(listener.BoundPort());
    client.Send(requests);
    const std::string both =
        app_answer + DocumentHead("HTTP/1.1", "text/plain", 12) + "Hello world\n";
    EXPECT_EQ(ReadAnswers(client, both.size()), both);
  }
  decided = false;
  RawClient client(listener.BoundPort());
  client.Send(requests);
  EXPECT_EQ(ReadToEnd(loop, client), app_answer);
}

TEST_F(HttpConnectionTest, ClosesWithTheAnswerToItsThousandthRequest) {
  std::string requests;
  for (int i = 0; i <= kMaxRequestsPerConnection; ++i) requests += "HEAD /a.txt HTTP/1.1\r\n\r\n";
  RawClient client(listener.BoundPort());
  ASSERT_TRUE(SendWhileRunning(loop, client, requests));
  std::string expected;
  for (int i = 1; i < kMaxRequestsPerConnection; ++i) {
    expected += DocumentHead("HTTP/1.1", "text/plain", 12);
  }
  expected += DocumentHead("HTTP/1.1", "text/plain", 12, false);
  // A thousand rounds of the loop take some seconds under wine.
  ASSERT_TRUE(RunLoopUntil(
      loop, [&] { return client.Poll(); }, std::chrono::seconds(60)));
  EXPECT_EQ(client.Received(), expected);
  EXPECT_EQ(Events.size(), static_cast<std::size_t>(kMaxRequestsPerConnection));
  EXPECT_EQ(Connections, 1);
}

TEST_F(HttpConnectionTest, SendsTheApplicationsStreamFromItsPosition) {
  OnDocument = [](TestConnection& c, THttpGetFlag& flags) {
    auto stream = std::make_unique<platform::TMemoryStream>();
    stream->Append("skipped|HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    stream->Seek(8, platform::soBeginning);
    c.ReplyStream = std::move(stream);
    flags = hgSendStream;
  };
  EXPECT_EQ(Exchange("GET /time.htm HTTP/1.1\r\n\r\n"),
            "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi");
  EXPECT_EQ(Exchange("HEAD /time.htm HTTP/1.1\r\n\r\n"),
            "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nhi");
}

TEST_F(HttpConnectionTest, ClosesWithoutAnswerForAStreamThatIsNotThere) {
  OnDocument = [](TestConnection&, THttpGetFlag& flags) { flags = hgSendStream; };
  EXPECT_EQ(Exchange("GET /a.txt HTTP/1.1\r\n\r\n"), "");
}

TEST_F(HttpConnectionTest, ClosesWithoutAnswerWhenGetOrHeadAcceptsData) {
  OnDocument = [](TestConnection&, THttpGetFlag& flags) { flags = hgAcceptData; };
  EXPECT_EQ(Exchange("GET /a.txt HTTP/1.1\r\n\r\n"), "");
  EXPECT_EQ(Exchange("HEAD /a.txt HTTP/1.1\r\n\r\n"), "");
}

TEST_F(HttpConnectionTest, LeavesTheAnswerToTheApplicationThatSendsItLater) {
  OnDocument = [](TestConnection&, THttpGetFlag& flags) { flags = hgWillSendMySelf; };
  RawClient client(listener.BoundPort());
  ExpectLeftWaiting(client, "GET /a.txt HTTP/1.1\r\n\r\n");
  if (HasFatalFailure()) return;

  auto stream = std::make_unique<platform::TMemoryStream>();
  stream->Append("HTTP/1.1 200 OK\r\n\r\nlater");
  stream->Rewind();
  Current->ReplyStream = std::move(stream);
  Current->ReplyWithStream();
  EXPECT_EQ(ReadToEnd(loop, client), "HTTP/1.1 200 OK\r\n\r\nlater");
  EXPECT_TRUE(RunLoopUntil(loop, [&] { return listener.ClientCount() == 0; }));
}

TEST_F(HttpConnectionTest, RefusesAPostByDefaultAndDiscardsItsBody) {
  EXPECT_EQ(Exchange("POST /form HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde"),
            RefusedAnswer("HTTP/1.1", "/form"));
  EXPECT_EQ(Events, std::vector<std::string>{"POST /form"});
}

TEST_F(HttpConnectionTest, LeavesAPostWithAnotherFlagWaiting) {
  OnDocument = [](TestConnection&, THttpGetFlag& flags) { flags = hgSendDoc; };
  RawClient client(listener.BoundPort());
  ExpectLeftWaiting(client, "POST /a.txt HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
}

// An application that takes posted data the way the form recorder does.
class PostedDataTest : public HttpConnectionTest {
 protected:
  void SetUp() override {
    HttpConnectionTest::SetUp();
    OnDocument = [](TestConnection& c, THttpGetFlag& flags) {
      flags = hgAcceptData;
      c.SetLineMode(false);
    };
    Prepare = [this](TestConnection& connection) {
      connection.OnPostedData = [this](platform::TCustomLineSocket& sender, std::uint16_t) {
        auto& c = static_cast<THttpConnection&>(sender);
        char buffer[64];
        const int n = c.Receive(buffer, sizeof buffer);
        if (n > 0) Posted.append(buffer, static_cast<std::size_t>(n));
        ++Arrivals;
        if (static_cast<std::int32_t>(Posted.size()) < c.ContentLength) return;
        auto stream = std::make_unique<platform::TMemoryStream>();
        stream->Append("HTTP/1.1 200 OK\r\n\r\ngot " + Posted);
        stream->Rewind();
        c.ReplyStream = std::move(stream);
        c.ReplyWithStream();
      };
    };
  }
  std::string Posted;
  int Arrivals = 0;
};

TEST_F(PostedDataTest, ReceivesBytesThatCameInTheSamePacketAsTheHeader) {
  EXPECT_EQ(Exchange("POST /form HTTP/1.1\r\nContent-Length: 11\r\n\r\nhello\nworld"),
            "HTTP/1.1 200 OK\r\n\r\ngot hello\nworld");
  EXPECT_EQ(Posted, "hello\nworld");
}

TEST_F(PostedDataTest, ReceivesBytesThatArriveLater) {
  RawClient client(listener.BoundPort());
  client.Send("POST /form HTTP/1.1\r\nContent-Length: 6\r\n\r\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return !Events.empty(); }));
  RunLoopUntilIdle(loop);
  client.Send("abc");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return Posted == "abc"; }));
  client.Send("def");
  EXPECT_EQ(ReadToEnd(loop, client), "HTTP/1.1 200 OK\r\n\r\ngot abcdef");
  EXPECT_GE(Arrivals, 2);
}

TEST_F(PostedDataTest, WithoutAHandlerThePostedBytesAreDiscarded) {
  Prepare = nullptr;
  RawClient client(listener.BoundPort());
  client.Send("POST /form HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
  ASSERT_TRUE(RunLoopUntil(loop, [&] { return !Events.empty(); }));
  RunLoopUntilIdle(loop);
  ASSERT_EQ(listener.ClientCount(), 1);
  // Taken and thrown away: nothing waits unread, and the request is still the posted one.
  EXPECT_EQ(Current->UnreadByteCount(), 0u);
  EXPECT_EQ(Current->RequestState, rsRequestBody);
}

}  // namespace
}  // namespace engine
