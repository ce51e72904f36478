// Folder listings and redirects from a real server over real sockets, of a fixture folder with
// names that need escaping, hidden entries, links and a FIFO.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/HttpServer.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

using testing_support::RawClient;
using testing_support::ReadToEnd;
using testing_support::RunLoopUntil;
using testing_support::TempFolder;

// Runs a real THttpServer on loopback over the docs folder, with listings on and "index.htm" as
// the default document. Each request goes over its own RawClient connection, and the message loop
// runs until that connection is finished.
class FolderAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    docs = root.MakeFolder("docs");
    root.WriteFile("outside/secret.txt", "secret");
    // 1536 bytes of content makes the listed size "1.5 KB".
    root.WriteFile("docs/two words.mp4", std::string(1536, 'v'));
    root.WriteFile("docs/<b>&\"q\".txt", "x");
    root.WriteFile("docs/100%#?.txt", "x");
    // This name is valid UTF-8, while the next one has a lone byte that is not. The listing shows
    // them differently.
    root.WriteFile("docs/caf\xC3\xA9.txt", "x");
    root.WriteFile("docs/latin\xE9.txt", "x");
    root.WriteFile("docs/.hidden", "x");
    root.WriteFile("docs/.git/config", "x");
    // own.dat passes the name rules and is hidden only by the OnListingEntry callback below.
    root.WriteFile("docs/own.dat", "x");
    root.WriteFile("docs/sub/inner.txt", "inner");
    root.WriteFile("docs/withindex/index.htm", "the index");
    ASSERT_EQ(::mkfifo((root / "docs/pipe").c_str(), 0600), 0);
    // outlink and secretlink lead outside docs, inlink leads to a folder inside, and dangling has
    // no target. Only inlink is expected in the listing.
    std::filesystem::create_directory_symlink(root / "outside", root / "docs/outlink");
    std::filesystem::create_symlink(root / "outside/secret.txt", root / "docs/secretlink.txt");
    std::filesystem::create_directory_symlink(root / "docs/sub", root / "docs/inlink");
    std::filesystem::create_symlink(root / "docs/gone", root / "docs/dangling");
    // A fixed modification time makes the date shown for this file predictable.
    testing_support::SetModificationTime(root / "docs/two words.mp4", 1700000000);

    server.SetAddr("127.0.0.1");
    // Port "0" lets the system choose a free port, which BoundPort later reads back.
    server.SetPort("0");
    server.DocDir = docs;
    server.DefaultDoc = "index.htm";
    server.ListFolders = true;
    // The callback receives each entry's full name, records it, and can set hidden to drop that
    // entry from the page.
    server.OnListingEntry = [this](THttpServer&, THttpConnection&, const std::string& name,
                                   const platform::TFileStatus&, bool& hidden) {
      asked.push_back(name);
      if (name.ends_with("/own.dat")) hidden = true;
    };
    server.Start();
    ASSERT_TRUE(server.IsListening());
  }

  // The whole answer to one request on its own connection.
  std::string Fetch(const std::string& request) {
    RawClient client(server.BoundPort());
    client.Send(request);
    return ReadToEnd(loop, client);
  }
  std::string Get(const std::string& path) {
    return Fetch("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  }
  static std::string Body(const std::string& answer) {
    // Everything after the first blank line is the body, since each answer is read from its own
    // connection.
    return answer.substr(answer.find("\r\n\r\n") + 4);
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  platform::MessageLoop loop;
  TempFolder root;
  std::string docs;
  THttpServer server{loop};
  std::vector<std::string> asked;
};

TEST_F(FolderAnswerTest, ListsTheTopWithEscapedNamesAndNothingHidden) {
  const std::string answer = Get("/");
  const std::string body = Body(answer);
  // The head is compared whole, so Content-Length must equal the body's length, and Connection:
  // close echoes the request.
  EXPECT_EQ(answer.substr(0, answer.find("\r\n\r\n") + 4),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                std::to_string(body.size()) +
                "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n");
  // Folders, then files, each by name; links followed to what lies inside.
  const std::vector<std::string> links{"href=\"inlink/\"",
                                       "href=\"sub/\"",
                                       "href=\"withindex/\"",
                                       "href=\"100%25%23%3F.txt\"",
                                       "href=\"%3Cb%3E%26%22q%22.txt\"",
                                       "href=\"caf%C3%A9.txt\"",
                                       "href=\"latin%E9.txt\"",
                                       "href=\"two%20words.mp4\""};
  // Each search starts at the previous match, so the links must appear in this order. A missing
  // link leaves the position unchanged, so the later links are still checked.
  std::size_t at = 0;
  for (const std::string& link : links) {
    const std::size_t found = body.find(link, at);
    EXPECT_NE(found, std::string::npos) << link;
    at = found == std::string::npos ? at : found;
  }
  EXPECT_TRUE(Has(body, ">&lt;b&gt;&amp;&quot;q&quot;.txt</a>"));
  EXPECT_TRUE(Has(body, ">100%#?.txt</a>"));
  EXPECT_TRUE(Has(body, ">caf\xC3\xA9.txt</a>"));
  // A byte that is not valid UTF-8 is shown as "%E9" in the text, and in the link it is likewise
  // encoded as %E9.
  EXPECT_TRUE(Has(body, ">latin%E9.txt</a>"));
  EXPECT_TRUE(Has(body, ">two words.mp4</a></td><td class=\"i\">1.5 KB<br>2023-11-1"));
  EXPECT_FALSE(Has(body, "../"));  // the top has no parent
  for (const char* never :
       {"hidden", ".git", "own.dat", "pipe", "outlink", "secretlink", "dangling"}) {
    EXPECT_FALSE(Has(body, never)) << never;
  }
  // The application is asked about each entry the name rules let through, by its full name.
  EXPECT_NE(std::find(asked.begin(), asked.end(), docs + "/own.dat"), asked.end());
  // ".hidden" is dropped by the name rules before the callback, so the application is never asked
  // about it.
  EXPECT_EQ(std::find(asked.begin(), asked.end(), docs + "/.hidden"), asked.end());
}

TEST_F(FolderAnswerTest, ListsASubfolderWithItsParentAndFollowsInsideLinks) {
  // The same folder is reached directly, through a symlink inside docs, and through a ".." that
  // stays inside.
  for (const char* path : {"/sub/", "/inlink/", "/sub/../sub/"}) {
    const std::string body = Body(Get(path));
    EXPECT_TRUE(Has(body, "<a href=\"../\">../</a>")) << path;
    EXPECT_TRUE(Has(body, "<a href=\"inner.txt\">inner.txt</a>")) << path;
  }
}

TEST_F(FolderAnswerTest, WhatIsNotListedIsAnsweredAsBefore) {
  // A folder holding the default document serves that document, not a listing.
  EXPECT_EQ(Body(Get("/withindex/")), "the index");
  for (const char* path : {"/outlink/", "/outlink", "/.git/", "/.git", "/missing/", "/missing",
                           "/pipe/", "/two%20words.mp4/", "/../outside/", "/sub/inner.txt/"}) {
    EXPECT_TRUE(Get(path).starts_with("HTTP/1.1 404 Not Found\r\n")) << path;
  }
  EXPECT_EQ(Body(Get("/sub/inner.txt")), "inner");
}

TEST_F(FolderAnswerTest, AFolderWithoutItsSlashIsRedirectedKeepingTheQuery) {
  const struct {
    std::string path;
    std::string location;
  } cases[] = {
      {"/sub", "/sub/"},       {"/withindex?a=1&b", "/withindex/?a=1&b"},
      {"/inlink", "/inlink/"}, {"/sub/../withindex", "/sub/../withindex/"},
      {"/s%75b", "/s%75b/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Get(c.path), "HTTP/1.1 301 Moved Permanently\r\nLocation: " + c.location +
                               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        << c.path;
  }
  // A CR in the request line would end the Location line: it is encoded.
  EXPECT_TRUE(Has(Fetch("GET /sub?x\ry HTTP/1.0\r\n\r\n"), "Location: /sub/?x%0Dy\r\n"));
}

TEST_F(FolderAnswerTest, HeadHasTheSameHeadAndVersionOneZeroNoCacheControl) {
  // An HTTP/1.0 listing carries no Cache-Control, and a Range header is ignored, so there is no
  // Content-Range.
  const std::string get = Fetch("GET /sub/ HTTP/1.0\r\nRange: bytes=0-5\r\n\r\n");
  EXPECT_TRUE(
      get.starts_with("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                      "Content-Length: "));
  EXPECT_FALSE(Has(get, "Cache-Control"));
  EXPECT_FALSE(Has(get, "Content-Range"));
  const std::string head = Fetch("HEAD /sub/ HTTP/1.0\r\n\r\n");
  // HEAD must produce exactly the head that GET produced.
  EXPECT_EQ(head, get.substr(0, get.find("\r\n\r\n") + 4));
}

// A kept connection reads the setting for each request.
TEST_F(FolderAnswerTest, KeptConnectionsFollowTheSettingAtOnce) {
  RawClient client(server.BoundPort());
  client.Send("GET /sub HTTP/1.1\r\nHost: x\r\n\r\n");
  // The 301 has an empty body, so the blank line after "Content-Length: 0" marks its end.
  ASSERT_TRUE(RunLoopUntil(loop, [&] {
    client.Poll();
    return Has(client.Received(), "Content-Length: 0\r\n\r\n");
  }));
  EXPECT_TRUE(client.Received().starts_with("HTTP/1.1 301 Moved Permanently\r\n"));
  client.Send("GET /sub/ HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(RunLoopUntil(loop, [&] {
    client.Poll();
    return Has(client.Received(), "</html>\n");
  }));
  // The switch happens between requests on the same connection, and the two requests that follow
  // are sent pipelined.
  server.ListFolders = false;
  client.Send(
      "GET /sub/ HTTP/1.1\r\nHost: x\r\n\r\nGET /sub HTTP/1.1\r\nHost: x\r\n"
      "Connection: close\r\n\r\n");
  const std::string rest = ReadToEnd(loop, client);
  // Searching from the end of the earlier listing skips the first two answers, and a second 404
  // must then follow the first.
  const std::size_t second = rest.find("HTTP/1.1 404 Not Found\r\n", rest.find("</html>\n"));
  ASSERT_NE(second, std::string::npos);
  EXPECT_TRUE(Has(rest.substr(second + 1), "HTTP/1.1 404 Not Found\r\n"));
  // The server closed the connection normally rather than resetting it.
  EXPECT_FALSE(client.WasReset());
}

}  // namespace
}  // namespace engine
