// The form recorder's posted-data path: a POST to the recorder with an arbitrary declared length
// and body, cut into arbitrary pieces, reaches the window's handlers through a connection of the
// program's class on a socket pair, prepared as the server prepares it. Whatever comes back
// must be one well-formed answer; a confirmation must come with exactly one new record in
// "CgiFrm1.txt" holding the names of the declared bytes, and no record without it.
//
// Input: the Content-Length value up to the first LF, then the body, then the trailer of
// FuzzedExchange.h (its flag: the client sends the header with the body, not before it).
#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzedExchange.h"
#include "ScratchFolder.h"
#include "app/FormRecord.h"
#include "app/MyHttpConnection.h"
#include "app/UrlOpener.h"
#include "app/qt/DesktopUrlOpener.h"
#include "app/qt/MainForm.h"
#include "app/systray/QtDesktop.h"
#include "app/systray/QtNotifyArea.h"
#include "engine/UrlDecode.h"
#include "platform/DateTimeText.h"
#include "platform/MessageLoop.h"

namespace {

constexpr std::size_t kStampLength = 16;  // "YYYYMMDD HHNNSS "

// The window and what it needs, made once: a toolkit application without a display and a
// program file in a scratch folder of its own.
struct Program {
  // Prepares a connection of the program's class as the server prepares an accepted one, and
  // keeps the declared length of its first POST (bytes after an answer may start another).
  void Prepare(app::TMyHttpConnection& connection, std::optional<std::int32_t>& declared) {
    engine::THttpServer& server = form.Form().HttpServer;
    connection.DocDir = form.Form().ProgramDir();
    connection.DefaultDoc = "index.htm";
    connection.OnGetDocument = [&server](engine::THttpConnection& c, engine::THttpGetFlag& f) {
      server.DoGetDocument(c, f);
    };
    connection.OnHeadDocument = [&server](engine::THttpConnection& c, engine::THttpGetFlag& f) {
      server.DoHeadDocument(c, f);
    };
    connection.OnPostDocument = [&server, &declared](engine::THttpConnection& c,
                                                     engine::THttpGetFlag& f) {
      if (!declared) declared = c.ContentLength;
      server.DoPostDocument(c, f);
    };
    connection.OnPostedData = [&server](platform::TCustomLineSocket& c, std::uint16_t error) {
      server.DoPostedData(static_cast<engine::THttpConnection&>(c), error);
    };
  }

  std::string RecordFile() const {
    return form.Form().ProgramDir() + std::string(app::kRecordFileName);
  }

  int argc = 1;
  char name[14] = "fuzz_recorder";
  char* argv[2] = {name, nullptr};
  bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application{argc, argv};
  platform::MessageLoop loop;
  fuzzing::ScratchFolder scratch;
  app::TQtNotifyArea notifyArea;
  app::TQtDesktop desktop;
  app::TQtFormView form{loop, (scratch.Path() / "taliven").string(),
                        std::make_unique<app::TDesktopUrlOpener>(), notifyArea, desktop};
};

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:\n%s\n", what, detail.c_str());
  std::abort();
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The record the recorder must have written for these declared bytes, less its time stamp.
std::string ExpectedRecordTail(std::string declared) {
  std::string first, last;
  engine::GetFormValue(declared.c_str(), "FirstName", first);
  engine::GetFormValue(declared.c_str(), "LastName", last);
  return app::FormRecordLine(platform::Now(), first, last, "").substr(kStampLength);
}

}  // namespace

// LeakSanitizer's suppressions: the font configuration library that the toolkit loads on first
// use keeps a few blocks for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Program program;
  fuzzing::FuzzedInput input;
  if (!fuzzing::ReadFuzzedInput(data, size, input)) return 0;
  const std::size_t lf = input.bytes.find('\n');
  const std::string_view length = input.bytes.substr(0, lf);
  const std::string_view body =
      lf == std::string_view::npos ? std::string_view() : input.bytes.substr(lf + 1);
  const std::string header =
      "POST /cgi-bin/cgifrm1.exe HTTP/1.0\r\nContent-Length: " + std::string(length) + "\r\n\r\n";
  std::filesystem::remove(program.RecordFile());

  std::optional<std::int32_t> declared;
  app::TMyHttpConnection connection(program.loop);
  program.Prepare(connection, declared);
  {
    fuzzing::FuzzedExchange exchange(program.loop, connection);
    if (input.flag) {
      exchange.Send(header + std::string(body), input);
    } else {
      exchange.Send(header, {});
      exchange.Send(body, input);
    }
    exchange.CheckAnswers({false});
    const std::string records = ReadWholeFile(program.RecordFile());
    const bool confirmed = exchange.Received().starts_with("HTTP/1.0 200 OK\r\n");
    if (!confirmed && !records.empty()) Fail("a record without a confirmation", records);
    if (confirmed) {
      if (!declared || *declared <= 0 || static_cast<std::size_t>(*declared) > body.size()) {
        Fail("a confirmation before the declared bytes came", exchange.Received());
      }
      const std::string tail =
          ExpectedRecordTail(std::string(body.substr(0, static_cast<std::size_t>(*declared))));
      if (records.size() != kStampLength + tail.size() || !records.ends_with(tail)) {
        Fail("a record that is not the posted one", records);
      }
    }
    exchange.CloseAndCheckEnded();
  }
  // What the display posted for the toolkit's own loop (repaints, layout), which the program
  // handles as it goes; left alone it would pile up.
  QCoreApplication::processEvents();
  return 0;
}
