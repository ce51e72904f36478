// The form's request handlers over real sockets, on a recording view: numbering and display
// lines, the time page, the form recorder with its record file and confirmation page, and the
// refusals.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/MyHttpConnection.h"
#include "platform/DateTimeText.h"
#include "tests/form/FormFixture.h"
#include "tests/support/RawClient.h"

namespace app {
namespace {

using Lines = std::vector<std::string>;
using testing_support::RawClient;

const std::string kRecorder = "/cgi-bin/cgifrm1.exe";
const std::string kPageHead = "<HTML><HEAD><TITLE>Corvalis</TITLE></HEAD>\r\n";

bool StartsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// A complete HTML answer with the given status line, to an HTTP/1.1 request that keeps its
// connection or an HTTP/1.0 one that closes it: neither is told.
std::string HtmlAnswer(const std::string& statusLine, const std::string& body) {
  return statusLine +
         "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

std::string TimePage(const std::string& version, const std::string& dateTime) {
  return HtmlAnswer(version + " 200 OK", kPageHead + "<BODY><H2>Time at server side:</H2>\r\n<P>" +
                                             dateTime + "</P>\r\n</BODY></HTML>\r\n");
}

std::string ConfirmationPage(const std::string& nameAtAddress,
                             const std::string& version = "HTTP/1.0") {
  return HtmlAnswer(version + " 200 OK", kPageHead +
                                             "<BODY><H2>Your data has been recorded:</H2>\r\n<P>" +
                                             nameAtAddress + "</P></BODY></HTML>\r\n");
}

// A post that closes its connection, as every post did before connections were kept.
std::string PostHeader(const std::string& path, const std::string& lengthHeader,
                       const std::string& version = "HTTP/1.0") {
  return "POST " + path + " " + version + "\r\nHost: here\r\n" + lengthHeader + "\r\n";
}

std::string Post(const std::string& path, const std::string& body) {
  return PostHeader(path, "Content-Length: " + std::to_string(body.size()) + "\r\n") + body;
}

// The local date and time of a moment.
platform::LocalDateTime LocalAt(std::time_t moment) {
  const std::tm tm = *std::localtime(&moment);  // the tests run on one thread
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Lines with their time stamps made comparable: "[14:30:05 " becomes "[T ", and a record's
// "20240131 143005 " becomes "T ".
Lines WithoutTimes(Lines lines) {
  static const std::regex stamp(R"(^(\[\d\d:\d\d:\d\d |\d{8} \d{6} ))");
  for (std::string& line : lines) {
    line = std::regex_replace(line, stamp, line.starts_with('[') ? "[T " : "T ");
  }
  return lines;
}

// The lines of a text whose lines end with CR LF, without them.
Lines CrLfLines(const std::string& text) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "an unfinished last line";
  return lines;
}

class RequestHandlersTest : public RecordedFormFixture {
 protected:
  void SetUp() override { ShowListening(); }

  std::string RecordFile() const { return testing_support::ReadWholeFile(InFolder("CgiFrm1.txt")); }
  Lines Records() const { return WithoutTimes(CrLfLines(RecordFile())); }
  // The display after "Server is waiting for connections", time stamps made comparable.
  Lines Activity() const {
    const Lines lines = DisplayLines();
    return WithoutTimes(Lines(lines.begin() + 1, lines.end()));
  }
  Lines DataLines() const {
    Lines data;
    for (const std::string& line : DisplayLines()) {
      if (StartsWith(line, "Data: '")) data.push_back(line);
    }
    return data;
  }
  bool WaitForLines(std::size_t count) {
    return WaitFor([&] { return DisplayLines().size() == count; });
  }
};

TEST_F(RequestHandlersTest, TimePageShowsTheRegionalDateAndTime) {
  struct Case {
    const char* request;
    const char* version;
  };
  const Case cases[] = {
      {"GET /time.htm HTTP/1.1\r\n\r\n", "HTTP/1.1"},
      {"GET /TIME.HTM HTTP/1.1\r\n\r\n", "HTTP/1.1"},
      {"get /Time.Htm?zone=here\r\n\r\n", "HTTP/1.0"},
  };
  for (const Case& c : cases) {
    const std::time_t before = std::time(nullptr);
    const std::string answer = Fetch(c.request);
    const std::time_t after = std::time(nullptr);
    bool shown = false;
    for (std::time_t t = before; t <= after && !shown; ++t) {
      shown = answer == TimePage(c.version, platform::RegionalDateTimeText(LocalAt(t)));
    }
    EXPECT_TRUE(shown) << answer;
  }
  EXPECT_EQ(Activity(), (Lines{"[T 127.0.0.1] 1: GET /time.htm", "[T 127.0.0.1] 2: GET /TIME.HTM",
                               "[T 127.0.0.1] 3: GET /Time.Htm"}));
}

TEST_F(RequestHandlersTest, OnlyAGetOfTheWholePathIsTheTimePage) {
  const char* const notFound[] = {
      "HEAD /time.htm HTTP/1.1\r\n\r\n",
      "GET /time.html HTTP/1.1\r\n\r\n",
      "GET /time.htm/ HTTP/1.1\r\n\r\n",
      "GET /sub/time.htm HTTP/1.1\r\n\r\n",
      "GET /%74ime.htm HTTP/1.1\r\n\r\n",
      // The recorder's path is a document like any other for GET.
      "GET /cgi-bin/cgifrm1.exe HTTP/1.1\r\n\r\n",
  };
  for (const char* request : notFound) {
    EXPECT_TRUE(StartsWith(Fetch(request), "HTTP/1.1 404 Not Found\r\n")) << request;
  }
  // A file of that name is what HEAD gets.
  folder.WriteFile("time.htm", "12345");
  const std::string head = Fetch("HEAD /time.htm HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(StartsWith(head, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5"))
      << head;
  EXPECT_TRUE(head.ends_with("\r\n\r\n")) << head;
}

TEST_F(RequestHandlersTest, RangeRequestsAreShownAsAnyOtherAndTheTimePageIgnoresThem) {
  SetChecked(TFormCheckBox::DisplayHeader, true);
  folder.WriteFile("clip.webm", "0123456789");
  const std::string part = Fetch("GET /clip.webm HTTP/1.1\r\nRange: bytes=2-4\r\n\r\n");
  EXPECT_TRUE(StartsWith(part,
                         "HTTP/1.1 206 Partial Content\r\nContent-Type: video/webm\r\n"
                         "Content-Length: 3\r\nContent-Range: bytes 2-4/10\r\n"))
      << part;
  EXPECT_TRUE(part.ends_with("\r\n\r\n234")) << part;
  const std::string time = Fetch("GET /time.htm HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n");
  EXPECT_TRUE(StartsWith(time, "HTTP/1.1 200 OK\r\n")) << time;
  EXPECT_TRUE(time.ends_with("</P>\r\n</BODY></HTML>\r\n")) << time;
  EXPECT_EQ(Activity(), (Lines{"[T 127.0.0.1] 1: GET /clip.webm", "HDR1) Range: bytes=2-4",
                               "[T 127.0.0.1] 2: GET /time.htm", "HDR1) Range: bytes=0-1"}));
}

TEST_F(RequestHandlersTest, NumbersGetHeadAndPostTogetherAcrossClearAndRestart) {
  SetChecked(TFormCheckBox::DisplayHeader, true);
  Fetch("GET /a.htm HTTP/1.1\r\nUser-Agent: t\r\n\r\n");
  Fetch("HEAD /b.htm HTTP/1.1\r\nUser-Agent: t\r\n\r\n");
  // Any other POST is refused and closed; its body is dropped unseen.
  EXPECT_TRUE(StartsWith(Fetch(Post("/c", "FirstName=Eve")), "HTTP/1.0 404 Not Found\r\n"));
  EXPECT_EQ(Activity(),
            (Lines{"[T 127.0.0.1] 1: GET /a.htm", "HDR1) User-Agent: t", "2: HEAD /b.htm",
                   "3: POST /c", "HDR1) Host: here", "HDR2) Content-Length: 13"}));

  Click(&TTalivenForm::ClearButtonClick);
  Click(&TTalivenForm::StopButtonClick);
  Click(&TTalivenForm::StartButtonClick);
  port = form->HttpServer.BoundPort();
  Fetch("HEAD / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(WithoutTimes(DisplayLines()), (Lines{"Server stopped", kWaiting, "4: HEAD /"}));
  EXPECT_FALSE(std::filesystem::exists(InFolder("CgiFrm1.txt")));
}

// What a client sent never starts a line of its own on the display: control bytes are escaped.
TEST_F(RequestHandlersTest, ShowsControlBytesFromClientsEscaped) {
  SetChecked(TFormCheckBox::DisplayHeader, true);
  Fetch("GET /a\r[09:40:00\t10.0.0.9]\t7:\tGET\t/forged HTTP/1.0\r\nX: 1\x1b[2J\x9f\xa0\r\n\r\n");
  Fetch("HEAD /b\x85\x7f HTTP/1.0\r\n\r\n");
  Fetch(Post(kRecorder, std::string("FirstName=A\r\n\0B", 15)));
  EXPECT_EQ(Activity(),
            (Lines{"[T 127.0.0.1] 1: GET /a%0D[09:40:00%0910.0.0.9]%097:%09GET%09/forged",
                   "HDR1) X: 1%1B[2J%9F\xa0", "2: HEAD /b%85%7F", "3: POST " + kRecorder,
                   "HDR1) Host: here", "HDR2) Content-Length: 15", "Data: 'FirstName=A%0D%0A'"}));
}

TEST_F(RequestHandlersTest, RecordsABodyWhateverPiecesItComesIn) {
  const std::string body = "FirstName=Ann&LastName=Smithee";
  ASSERT_EQ(body.size(), 30u);
  const std::string header = PostHeader(kRecorder, "Content-Length: 30\r\n");
  struct Case {
    const char* name;
    Lines pieces;  // sent one by one, each once the previous one has been shown
    Lines data;    // the "Data: '" lines they make
  };
  const Case cases[] = {
      {"three pieces",
       {header, "FirstName=", "Ann&LastNa", "me=Smithee"},
       {"Data: 'FirstName='", "Data: 'FirstName=Ann&LastNa'",
        "Data: 'FirstName=Ann&LastName=Smithee'"}},
      {"one piece after the header", {header, body}, {"Data: '" + body + "'"}},
      {"one piece with the header", {header + body}, {"Data: '" + body + "'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(&TTalivenForm::ClearButtonClick);
    const std::string before = platform::FormatDateTime("YYYYMMDD HHNNSS ", platform::Now());
    RawClient client(port);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      client.Send(c.pieces[i]);
      const std::size_t shown = c.pieces.size() == 1 ? 2 : i + 1;  // the POST line, then data
      ASSERT_TRUE(WaitFor([&] { return DisplayLines().size() >= shown; }));
    }
    ASSERT_TRUE(WaitFor([&] { return client.Poll(); }));
    const std::string after = platform::FormatDateTime("YYYYMMDD HHNNSS ", platform::Now());
    EXPECT_EQ(client.Received(), ConfirmationPage("Ann.Smithee@127.0.0.1"));
    EXPECT_EQ(DataLines(), c.data);
    // "YYYYMMDD HHNNSS " texts sort as the times they show.
    const std::string stamp = CrLfLines(RecordFile()).back().substr(0, 16);
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
  }
  EXPECT_EQ(Records(), Lines(3, "T Ann.Smithee@127.0.0.1"));
}

// On a kept connection the recorder takes exactly the declared length: what follows is the next
// request, answered on the same connection once the page has gone, and the body is not kept.
TEST_F(RequestHandlersTest, APostToTheRecorderAndAGetShareOneConnection) {
  folder.WriteFile("a.htm", "<p>a</p>");
  const std::string body = "FirstName=Ann&LastName=Smithee";
  const std::string post = PostHeader(kRecorder, "Content-Length: 30\r\n", "HTTP/1.1");
  const std::string get = "GET /a.htm HTTP/1.1\r\n\r\n";
  const std::string answers = ConfirmationPage("Ann.Smithee@127.0.0.1", "HTTP/1.1") +
                              "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 8\r\n";
  for (const bool together : {true, false}) {
    SCOPED_TRACE(together ? "sent together" : "sent one after the other");
    Click(&TTalivenForm::ClearButtonClick);
    RawClient client(port);
    if (together) {
      client.Send(post + body + get);
    } else {
      client.Send(post + body.substr(0, 10));
      ASSERT_TRUE(WaitFor([&] { return DataLines().size() == 1; }));
      client.Send(body.substr(10));
      ASSERT_TRUE(WaitFor([&] { return DataLines().size() == 2; }));
      client.Send(get);
    }
    ASSERT_TRUE(WaitFor([&] {
      client.Poll();
      return client.Received().ends_with("<p>a</p>") || client.Ended();
    }));
    EXPECT_TRUE(StartsWith(client.Received(), answers)) << client.Received();
    ASSERT_EQ(form->HttpServer.ClientCount(), 1);
    const auto& connection =
        dynamic_cast<const TMyHttpConnection&>(form->HttpServer.Listener->Client(0));
    EXPECT_TRUE(connection.PostData.empty());
    ASSERT_TRUE(WaitFor([&] { return DisplayLines().size() >= 3; }));
    const Lines shown = WithoutTimes(DisplayLines());
    EXPECT_TRUE(shown.front().ends_with(": POST " + kRecorder)) << shown.front();
    EXPECT_EQ(DataLines().back(), "Data: '" + body + "'");
    EXPECT_TRUE(shown.back().ends_with(": GET /a.htm")) << shown.back();
  }
  EXPECT_EQ(Records(), Lines(2, "T Ann.Smithee@127.0.0.1"));
}

// The time page and a document, one after the other on one connection.
TEST_F(RequestHandlersTest, TheTimePageAndADocumentShareOneConnection) {
  folder.WriteFile("a.htm", "<p>a</p>");
  RawClient client(port);
  client.Send("GET /time.htm HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(WaitFor([&] {
    client.Poll();
    return client.Received().ends_with("</BODY></HTML>\r\n");
  }));
  EXPECT_TRUE(StartsWith(client.Received(), "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"));
  EXPECT_EQ(client.Received().find("Connection:"), std::string::npos);
  client.Send("GET /a.htm HTTP/1.1\r\n\r\n");
  client.ShutdownSend();
  ASSERT_TRUE(WaitFor([&] { return client.Poll(); }));
  EXPECT_TRUE(client.Received().ends_with("\r\n\r\n<p>a</p>")) << client.Received();
  EXPECT_EQ(Activity(), (Lines{"[T 127.0.0.1] 1: GET /time.htm", "[T 127.0.0.1] 2: GET /a.htm"}));
}

TEST_F(RequestHandlersTest, BytesBeyondTheDeclaredLengthAreDrainedUnseen) {
  const std::string body = "FirstName=Ann&LastName=Smithee";
  const std::string surplus = "&FirstName=Eve" + std::string(600, 'x');
  RawClient client(port);
  client.Send(Post(kRecorder, body) + surplus);
  ASSERT_TRUE(WaitFor([&] { return client.Poll(); }));
  EXPECT_EQ(client.Received(), ConfirmationPage("Ann.Smithee@127.0.0.1"));
  EXPECT_EQ(Activity(), (Lines{"1: POST " + kRecorder, "Data: '" + body + "'"}));
  EXPECT_EQ(Records(), Lines{"T Ann.Smithee@127.0.0.1"});
}

TEST_F(RequestHandlersTest, FormValuesInTheFileAndOnThePage) {
  struct Case {
    const char* body;
    const char* recorded;  // in the file, after the date and time
    const char* shown;     // on the confirmation page
  };
  const Case cases[] = {
      {"LastName=Smith", "T .Smith@127.0.0.1", ".Smith@127.0.0.1"},
      {"FirstName=%3Cb%3E&LastName=A%26B+%22C%22", "T <b>.A&B \"C\"@127.0.0.1",
       "&lt;b&gt;.A&amp;B &quot;C&quot;@127.0.0.1"},
      // A line break stays inside the record's line; the page shows the name as it came.
      {"FirstName=Ann%0D%0A20240101+000000+Eve&LastName=X",
       "T Ann%0D%0A20240101 000000 Eve.X@127.0.0.1", "Ann\r\n20240101 000000 Eve.X@127.0.0.1"},
      {"lastname=Zo%C3%AB&FIRSTNAME=&x=1", "T .Zo\xC3\xAB@127.0.0.1", ".Zo\xC3\xAB@127.0.0.1"},
  };
  Lines recorded;
  for (const Case& c : cases) {
    EXPECT_EQ(Fetch(Post(kRecorder, c.body)), ConfirmationPage(c.shown)) << c.body;
    EXPECT_EQ(DataLines().back(), "Data: '" + std::string(c.body) + "'");
    recorded.push_back(c.recorded);
    EXPECT_EQ(Records(), recorded);
  }
}

TEST_F(RequestHandlersTest, BodiesOfTwoClientsAreKeptApart) {
  RawClient ann(port);
  RawClient bob(port);
  ann.Send(PostHeader(kRecorder, "Content-Length: 20\r\n") + "FirstName=Ann");
  ASSERT_TRUE(WaitForLines(3));
  bob.Send(PostHeader(kRecorder, "Content-Length: 20\r\n") + "FirstName=Bob");
  ASSERT_TRUE(WaitForLines(5));
  ann.Send("&x=1234");
  ASSERT_TRUE(WaitFor([&] { return ann.Poll(); }));
  bob.Send("&y=5678");
  ASSERT_TRUE(WaitFor([&] { return bob.Poll(); }));
  EXPECT_EQ(ann.Received(), ConfirmationPage("Ann.@127.0.0.1"));
  EXPECT_EQ(bob.Received(), ConfirmationPage("Bob.@127.0.0.1"));
  EXPECT_EQ(DataLines(), (Lines{"Data: 'FirstName=Ann'", "Data: 'FirstName=Bob'",
                                "Data: 'FirstName=Ann&x=1234'", "Data: 'FirstName=Bob&y=5678'"}));
  EXPECT_EQ(Records(), (Lines{"T Ann.@127.0.0.1", "T Bob.@127.0.0.1"}));
}

TEST_F(RequestHandlersTest, LengthsThatCannotBeTakenAreRefused) {
  const char* const lengths[] = {
      "",  // no content-length header
      "Content-Length: 0\r\n",
      "Content-Length: -5\r\n",
      "Content-Length: 65537\r\n",
      "Content-Length: 2147483647\r\n",
  };
  for (const char* length : lengths) {
    Click(&TTalivenForm::ClearButtonClick);
    // Closed by the server, kept or not: the answer ends although the client never ends its
    // body.
    RawClient client(port);
    client.Send(PostHeader(kRecorder, length, "HTTP/1.1") + "FirstName=Eve");
    ASSERT_TRUE(WaitFor([&] { return client.Poll(); })) << length;
    EXPECT_TRUE(StartsWith(client.Received(), "HTTP/1.1 404 Not Found\r\n")) << length;
    EXPECT_TRUE(DataLines().empty()) << length;
  }
  EXPECT_FALSE(std::filesystem::exists(InFolder("CgiFrm1.txt")));
  EXPECT_TRUE(WaitFor([&] { return form->HttpServer.ClientCount() == 0; }));
}

// A declared length is no reason to hold memory: only the bytes that came are kept.
TEST_F(RequestHandlersTest, HoldsOnlyTheBytesOfABodyThatHaveArrived) {
  RawClient client(port);
  client.Send(PostHeader(kRecorder, "Content-Length: 65536\r\n") + "FirstName=Ann");
  ASSERT_TRUE(WaitFor([&] { return DataLines().size() == 1; }));
  ASSERT_EQ(form->HttpServer.ClientCount(), 1);
  const auto& connection =
      dynamic_cast<const TMyHttpConnection&>(form->HttpServer.Listener->Client(0));
  EXPECT_EQ(connection.PostData, "FirstName=Ann");
  EXPECT_LT(connection.PostData.capacity(), 1024u);
}

// A body that stops coming ends as a cut one does: no record, no answer, no line and no number,
// and the client is no longer counted.
TEST_F(RequestHandlersTest, ABodyThatStopsComingEndsWithoutARecord) {
  form->HttpServer.Timeouts.BodyPause = std::chrono::seconds(1);
  RawClient client(port);
  client.Send(PostHeader(kRecorder, "Content-Length: 30\r\n") + "FirstName=Ann");
  ASSERT_TRUE(WaitFor([&] { return DataLines().size() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return view.ClientCount == "1 clients"; }));
  const Lines shown = DisplayLines();
  ASSERT_TRUE(WaitFor([&] { return client.Poll(); }));
  EXPECT_EQ(client.Received(), "");
  EXPECT_TRUE(WaitFor([&] { return view.ClientCount == "0 clients"; })) << view.ClientCount;
  EXPECT_EQ(DisplayLines(), shown);
  EXPECT_FALSE(std::filesystem::exists(InFolder("CgiFrm1.txt")));
  Fetch("HEAD /index.htm HTTP/1.0\r\n\r\n");
  EXPECT_EQ(Activity().back(), "2: HEAD /index.htm");
}

TEST_F(RequestHandlersTest, TakesABodyOf64KiB) {
  const std::string body = "FirstName=Big&LastName=Top&pad=" + std::string(65536 - 31, 'a');
  ASSERT_EQ(body.size(), 65536u);
  RawClient client(port);
  ASSERT_TRUE(testing_support::SendWhileRunning(loop, client, Post(kRecorder, body)));
  ASSERT_TRUE(WaitFor([&] { return client.Poll(); }));
  EXPECT_EQ(client.Received(), ConfirmationPage("Big.Top@127.0.0.1"));
  EXPECT_EQ(DataLines().back(), "Data: '" + body.substr(0, 1000) + "' ... (65536 bytes)");
  EXPECT_EQ(Records(), Lines{"T Big.Top@127.0.0.1"});
}

// Each arrival of a body that trickles in replaces the request's line that waits for the next
// refresh, which comes at most every 40 ms; the log gets the display's lines at the refresh,
// also those that wait when it closes.
TEST_F(RequestHandlersTest, ATrickledBodyLeavesOneDataLinePerRefreshInDisplayAndLog) {
  SetChecked(TFormCheckBox::WriteLogFile, true);
  const std::string body = "FirstName=Ann&LastName=" + std::string(1100 - 23, 'x');
  RawClient client(port);
  client.Send(PostHeader(kRecorder, "Content-Length: 1100\r\n"));
  ASSERT_TRUE(WaitFor([&] { return form->HttpServer.ClientCount() == 1; }));
  const auto& connection =
      dynamic_cast<const TMyHttpConnection&>(form->HttpServer.Listener->Client(0));
  const auto start = std::chrono::steady_clock::now();
  constexpr std::size_t kPiece = 10;
  for (std::size_t sent = kPiece; sent < body.size(); sent += kPiece) {
    client.Send(body.substr(sent - kPiece, kPiece));
    ASSERT_TRUE(WaitFor([&] { return connection.PostData.size() == sent; }));
  }
  client.Send(body.substr(body.size() - kPiece));  // the connection ends after the answer
  ASSERT_TRUE(WaitFor([&] { return client.Poll(); }));
  const auto refreshes = (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(40);
  SetChecked(TFormCheckBox::WriteLogFile, false);

  const Lines data = DataLines();
  ASSERT_FALSE(data.empty());
  EXPECT_LE(static_cast<long long>(data.size()), refreshes + 2) << "of 110 arrivals";
  EXPECT_EQ(data.back(), "Data: '" + body.substr(0, 1000) + "' ... (1100 bytes)");
  Lines logged = CrLfLines(testing_support::ReadWholeFile(InFolder("taliven.log")));
  ASSERT_GE(logged.size(), 2u);
  const Lines shown = DisplayLines();
  EXPECT_EQ(Lines(logged.begin() + 1, logged.end() - 1), Lines(shown.begin() + 1, shown.end()));
  EXPECT_EQ(Records(), Lines{"T Ann." + std::string(1077, 'x') + "@127.0.0.1"});
}

// Links, and the system's texts for the errors they cause, are those of POSIX; the Windows
// build checks its own file calls in platform_tests.
#ifndef _WIN32

// A link in the record file's place, to a file of the user or to none, is refused as a folder
// there is: a visitor's line never reaches where it leads.
TEST_F(RequestHandlersTest, ARecordThatCannotBeWrittenIsNotConfirmed) {
  const std::string profile = folder.WriteFile("profile", "echo hello\n");
  const std::string record = InFolder("CgiFrm1.txt");
  struct Case {
    std::function<void()> plant;
    std::string reason;
  };
  const Case cases[] = {
      {[&] { folder.MakeFolder("CgiFrm1.txt"); }, "Is a directory"},
      {[&] { std::filesystem::create_symlink(profile, record); },
       "Too many levels of symbolic links"},
      {[&] { std::filesystem::create_symlink(InFolder("missing"), record); },
       "Too many levels of symbolic links"},
  };
  Lines shown;
  for (const Case& c : cases) {
    c.plant();
    EXPECT_EQ(Fetch(Post(kRecorder, "FirstName=x;echo INJECTED;#&LastName=B")),
              HtmlAnswer("HTTP/1.0 500 Internal Server Error",
                         kPageHead + "<BODY><H2>Your data could not be recorded:</H2>\r\n<P>"
                                     "x;echo INJECTED;#.B@127.0.0.1</P></BODY></HTML>\r\n"))
        << c.reason;
    shown.insert(shown.end(), {std::to_string(shown.size() / 3 + 1) + ": POST " + kRecorder,
                               "Data: 'FirstName=x;echo INJECTED;#&LastName=B'",
                               "*** Unable to write CgiFrm1.txt: " + c.reason + " ***"});
    EXPECT_EQ(Activity(), shown);
    std::filesystem::remove(record);
  }
  EXPECT_EQ(testing_support::ReadWholeFile(profile), "echo hello\n");
  EXPECT_FALSE(std::filesystem::exists(InFolder("missing")));
  EXPECT_TRUE(errors.empty());
}

// The program's own files are refused by what they are and by their names in any spelling,
// however a request reaches them; other files, even with a like name, a like name in another
// folder or the same bytes, are documents. Every request is still numbered and shown.
TEST_F(RequestHandlersTest, TheProgramsOwnFilesAreNotDocuments) {
  folder.WriteFile("taliven", "program");
  folder.WriteFile("taliven.log", "log");
  const std::string record = "20240131 143005 Ann.Smith@10.0.0.7\r\n";
  folder.WriteFile("CgiFrm1.txt", record);
  folder.WriteFile("index.htm", "home");
  // Other files on this disk, but the own files themselves on a disk that ignores case.
  folder.WriteFile("CGIFRM1.TXT", "another file");
  folder.WriteFile("Taliven.Ini.", "another file");
  folder.WriteFile("TALIVEN ", "another file");
  folder.WriteFile("taliven.ini.bak", "a backup");
  folder.WriteFile("sub/taliven.ini", "a document");
  folder.WriteFile("copy.txt", record);
  std::filesystem::create_hard_link(InFolder("CgiFrm1.txt"), InFolder("record-link.txt"));
  std::filesystem::create_hard_link(InFolder("taliven.ini"), InFolder("sub/settings.txt"));
  std::filesystem::create_hard_link(InFolder("taliven"), InFolder("program.bin"));
  std::filesystem::create_symlink("CgiFrm1.txt", InFolder("record.htm"));
  std::filesystem::create_symlink("../taliven.log", InFolder("sub/log.txt"));
  std::filesystem::create_symlink("..", InFolder("sub/up"));
  const char* const refused[] = {
      "/taliven",       "/taliven.ini",     "/taliven.log",        "/CgiFrm1.txt",
      "//CgiFrm1.txt",  "/./CgiFrm1.txt",   "/%43giFrm1.txt",      "/sub/../taliven.ini",
      "/taliven%2Eini", "/record-link.txt", "/sub/settings.txt",   "/program.bin",
      "/record.htm",    "/sub/log.txt",     "/sub/up/CgiFrm1.txt", "/sub/up/sub/settings.txt",
      "/CGIFRM1.TXT",   "/Taliven.Ini.",    "/TALIVEN%20",         "/sub/../cgifrm1.TXT",
  };
  for (const char* path : refused) {
    for (const char* method : {"GET ", "HEAD "}) {
      EXPECT_TRUE(
          StartsWith(Fetch(method + std::string(path) + "\r\n\r\n"), "HTTP/1.0 404 Not Found\r\n"))
          << method << path;
    }
  }
  const std::pair<const char*, std::string> served[] = {{"/index.htm", "home"},
                                                        {"/taliven.ini.bak", "a backup"},
                                                        {"/sub/taliven.ini", "a document"},
                                                        {"/sub/up/sub/taliven.ini", "a document"},
                                                        {"/copy.txt", record}};
  for (const auto& [path, content] : served) {
    const std::string answer = Fetch("GET " + std::string(path) + "\r\n\r\n");
    EXPECT_TRUE(StartsWith(answer, "HTTP/1.0 200 OK\r\n")) << path;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n" + content)) << path;
  }
  const Lines lines = Activity();
  ASSERT_EQ(lines.size(), std::size(refused) * 2 + std::size(served));
  EXPECT_EQ(lines[0], "[T 127.0.0.1] 1: GET /taliven");
  EXPECT_EQ(lines[1], "2: HEAD /taliven");
  EXPECT_EQ(lines.back(), "[T 127.0.0.1] " + std::to_string(lines.size()) + ": GET /copy.txt");
}

// Only a served document can be answered "not modified": an own file stays not found, whatever
// copy the client claims, and the built-in pages are made anew. Each request is still shown.
TEST_F(RequestHandlersTest, OnlyServedDocumentsAreAnsweredNotModified) {
  const std::string date = "Sat, 01 Jan 2000 12:34:56 GMT";
  folder.WriteFile("page.htm", "home");
  WriteSettings("[Data]\r\n");
  std::filesystem::create_hard_link(InFolder("taliven.ini"), InFolder("settings.txt"));
  for (const char* name : {"page.htm", "taliven.ini"}) {
    testing_support::SetModificationTime(InFolder(name), 946730096);  // that date
  }
  const std::string claims[] = {"If-None-Match: *\r\n", "If-Modified-Since: " + date + "\r\n"};
  for (const std::string& claim : claims) {
    SCOPED_TRACE(claim);
    EXPECT_TRUE(StartsWith(Fetch("GET /page.htm HTTP/1.1\r\n" + claim + "\r\n"),
                           "HTTP/1.1 304 Not Modified\r\n"));
    for (const char* own : {"/taliven.ini", "/settings.txt", "/Taliven.Ini."}) {
      for (const char* method : {"GET ", "HEAD "}) {
        EXPECT_TRUE(StartsWith(Fetch(method + std::string(own) + " HTTP/1.1\r\n" + claim + "\r\n"),
                               "HTTP/1.1 404 Not Found\r\n"))
            << method << own;
      }
    }
    const std::string time = Fetch("GET /time.htm HTTP/1.1\r\n" + claim + "\r\n");
    EXPECT_TRUE(StartsWith(time, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "))
        << time;
    EXPECT_TRUE(time.ends_with("</P>\r\n</BODY></HTML>\r\n")) << time;
    EXPECT_EQ(Fetch(PostHeader(kRecorder, claim + "Content-Length: 22\r\n", "HTTP/1.1") +
                    "FirstName=A&LastName=B"),
              ConfirmationPage("A.B@127.0.0.1", "HTTP/1.1"));
  }
  static const std::regex numbered(R"(^(\[T 127\.0\.0\.1\] )?\d+: .*)");
  Lines requests;
  for (const std::string& line : Activity()) {
    if (std::regex_match(line, numbered)) requests.push_back(line);
  }
  ASSERT_EQ(requests.size(), 18u);
  EXPECT_EQ(requests[0], "[T 127.0.0.1] 1: GET /page.htm");
  EXPECT_TRUE(requests.back().ends_with("18: POST /cgi-bin/cgifrm1.exe")) << requests.back();
}

// Own files made or made anew while the program runs are known as they are then: the record
// file at the first form, the log file when logging starts, the settings file written anew,
// even after a document was sent before they were made.
TEST_F(RequestHandlersTest, OwnFilesMadeAfterTheStartAreRefusedThroughLinks) {
  ASSERT_FALSE(std::filesystem::exists(InFolder("CgiFrm1.txt")));
  folder.WriteFile("index.htm", "home");
  ASSERT_TRUE(StartsWith(Fetch("GET /index.htm HTTP/1.0\r\n\r\n"), "HTTP/1.0 200 OK\r\n"));
  Fetch(Post(kRecorder, "FirstName=Ann&LastName=Smith"));
  ASSERT_EQ(Records(), Lines{"T Ann.Smith@127.0.0.1"});
  SetChecked(TFormCheckBox::WriteLogFile, true);
  SetChecked(TFormCheckBox::AutoHide, true);  // writes the settings file anew, by rename
  SetChecked(TFormCheckBox::AutoHide, false);
  std::filesystem::create_hard_link(InFolder("CgiFrm1.txt"), InFolder("record.txt"));
  std::filesystem::create_hard_link(InFolder("taliven.log"), InFolder("log.txt"));
  std::filesystem::create_hard_link(InFolder("taliven.ini"), InFolder("settings.txt"));
  for (const char* path : {"/record.txt", "/log.txt", "/settings.txt"}) {
    EXPECT_TRUE(StartsWith(Fetch("GET " + std::string(path) + " HTTP/1.1\r\n\r\n"),
                           "HTTP/1.1 404 Not Found\r\n"))
        << path;
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace app
