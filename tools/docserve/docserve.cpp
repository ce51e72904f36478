// docserve FOLDER PORT [ADDR]: the engine alone, serving FOLDER on PORT of ADDR (every local
// address when none is given), with the monitor window's settings, until the system asks it to
// end (SIGINT, SIGTERM; Ctrl+C on Windows). A tool for benchmarks and tests.
#include <cstdio>

#include "engine/HttpServer.h"
#include "platform/MessageLoop.h"
#include "platform/ResourceLimits.h"
#include "platform/TerminationSignals.h"

namespace {

// Ends the loop when the system asks the program to end. On Windows there is no descriptor:
// the request posts WM_QUIT to the thread, which ends Run() by itself.
class QuitOnSignal : private platform::IoHandler {
 public:
  explicit QuitOnSignal(platform::MessageLoop& loop) : loop_(loop) {
    if (signals_.Fd() >= 0) loop_.Watch(signals_.Fd(), platform::kIoRead, *this);
  }
  ~QuitOnSignal() {
    if (signals_.Fd() >= 0) loop_.Unwatch(signals_.Fd());
  }

 private:
  void HandleIo(std::uint32_t) override {
    signals_.Take();
    loop_.Quit();
  }

  platform::MessageLoop& loop_;
  platform::TerminationSignals signals_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: docserve FOLDER PORT [ADDR]\n");
    return 2;
  }
  platform::RaiseOpenFileLimit();
  platform::KeepFreedHeapForReuse();
  platform::MessageLoop loop;
  QuitOnSignal quit(loop);

  engine::THttpServer server(loop);
  engine::ServeFolder(server, argv[1]);
  server.SetAddr(argc == 4 ? argv[3] : "0.0.0.0");
  server.SetPort(argv[2]);
  server.Start();
  if (!server.IsListening()) {
    std::fprintf(stderr, "docserve: cannot listen on port %s: %s\n", argv[2],
                 server.LastListenError().c_str());
    return 1;
  }
  std::printf("docserve: serving %s on port %d\n", argv[1], server.BoundPort());
  std::fflush(stdout);
  loop.Run();
  return 0;
}
